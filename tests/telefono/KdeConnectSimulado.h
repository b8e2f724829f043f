#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace pulsara::test
{

// KDE Connect's daemon stood up by python-dbusmock on the test's own session bus (the test
// runs under dbus-run-session), with the given devices (see kdeconnect_simulado.py for the
// keys; `mas`, its other parameters), for as long as the object lives.
class KdeConnectSimulado
{
public:
    explicit KdeConnectSimulado(const QJsonArray &dispositivos, QJsonObject mas = {})
    {
        QJsonObject parametros = std::move(mas);
        parametros[QStringLiteral("registro")] = registro();
        parametros[QStringLiteral("dispositivos")] = dispositivos;
        m_proceso.setProcessChannelMode(QProcess::MergedChannels);
        // Debian's own python3, which has Debian's python3-dbusmock.
        m_proceso.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("-t"),
             QStringLiteral(PULSARA_TELEFONO_TEST_DIR "/kdeconnect_simulado.py"),
             QStringLiteral("-p"),
             QString::fromUtf8(QJsonDocument(parametros).toJson(QJsonDocument::Compact))});
    }
    ~KdeConnectSimulado()
    {
        m_proceso.kill();
        m_proceso.waitForFinished(10000);
    }
    KdeConnectSimulado(const KdeConnectSimulado &) = delete;
    KdeConnectSimulado &operator=(const KdeConnectSimulado &) = delete;

    // Waits until every object is on the bus; false (with the stand-in's output in the log)
    // when it does not come up.
    bool listo()
    {
        const QDeadlineTimer limite(30000);
        while (!limite.hasExpired() && m_proceso.state() != QProcess::NotRunning) {
            if (leer().contains(QJsonObject{{QStringLiteral("listo"), true}}))
                return true;
            QTest::qWait(20);
        }
        qWarning("KDE Connect simulado: %s", m_proceso.readAll().constData());
        return false;
    }
    // Every sendSms, in order: {"dispositivo", "direcciones", "formas", "texto", "adjuntos",
    // "sim"}.
    QList<QJsonObject> envios() const
    {
        QList<QJsonObject> lista = leer();
        lista.removeAll(QJsonObject{{QStringLiteral("listo"), true}});
        return lista;
    }

private:
    QString registro() const { return m_dir.filePath(QStringLiteral("registro")); }
    QList<QJsonObject> leer() const
    {
        QFile f(registro());
        QList<QJsonObject> entradas;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &linea : f.readAll().split('\n'))
                if (!linea.isEmpty())
                    entradas.append(QJsonDocument::fromJson(linea).object());
        return entradas;
    }

    QTemporaryDir m_dir;
    QProcess m_proceso;
};

} // namespace pulsara::test
