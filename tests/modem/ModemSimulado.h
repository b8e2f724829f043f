#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// ModemManager stood up by python-dbusmock on a private system bus, for the modem's tests.
namespace pulsara::test
{

// A private bus made the system bus of this process (DBUS_SYSTEM_BUS_ADDRESS), before the
// first use of the system bus. It ends with the object.
class BusPrivado
{
public:
    BusPrivado();
    ~BusPrivado();
    BusPrivado(const BusPrivado &) = delete;
    BusPrivado &operator=(const BusPrivado &) = delete;
    bool ok() const { return !m_direccion.isEmpty(); }
    const QString &direccion() const { return m_direccion; }

private:
    QString m_direccion;
    qint64 m_pid = 0;
};

// A modem as the stand-in offers it (see modemmanager_simulado.py for the keys).
QJsonObject modem(const QString &fabricante, const QString &modelo, const QString &operador,
                  int senal, int estado = 8);

// The stand-in service, running while the object lives, with the given modems, what each
// Send does and how long each Create takes to answer.
class ModemManagerSimulado
{
public:
    explicit ModemManagerSimulado(const QJsonArray &modems, const QStringList &envios = {},
                                  int crearMs = 0);
    ~ModemManagerSimulado();
    ModemManagerSimulado(const ModemManagerSimulado &) = delete;
    ModemManagerSimulado &operator=(const ModemManagerSimulado &) = delete;

    // Waits until every object is on the bus; false (with the service's output in the
    // test's log) when it does not come up.
    bool listo();
    // What the program handed over, in order: {"modem", "crear", "number", "text"},
    // {"enviar", "como"} and {"borrar"} entries.
    QList<QJsonObject> registro() const;
    QList<QJsonObject> creados() const; // the Create entries alone
    // The paths of the messages handed to Send, and of those deleted, in order.
    QStringList enviados() const;
    QStringList borrados() const;

private:
    QTemporaryDir m_dir;
    QProcess m_proceso;
};

} // namespace pulsara::test
