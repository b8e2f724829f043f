/*
 * Starts a private D-Bus daemon that this process then uses as its system bus, and a
 * python-dbusmock process that serves a simulated ModemManager on that bus. The two sides talk
 * back through a file in a temporary directory that holds one JSON object per line. listo() polls
 * that file for the readiness marker, registro() parses it, and enviados(), borrados() and
 * creados() filter what registro() returns. A BusPrivado must exist before a ModemManagerSimulado
 * is built, because the python process runs with --system and inherits the bus address this
 * process set in its environment.
 */
#include "ModemSimulado.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <csignal>

namespace pulsara::test
{

BusPrivado::BusPrivado()
{
    QProcess daemon;
    // --fork makes the launcher exit once the daemon runs, so waitForFinished returns when the bus
    // is up. Both the address and the pid go to stdout, and the code reads the address from the
    // first line and the pid from the second.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--fork"),
                  QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
    // On any failure m_direccion stays empty, so ok() is false, and m_pid stays 0, so the
    // destructor kills nothing.
    if (!daemon.waitForFinished(30000) || daemon.exitCode() != 0) {
        qWarning("dbus-daemon: %s", daemon.readAllStandardError().constData());
        return;
    }
    const QList<QByteArray> lineas = daemon.readAllStandardOutput().trimmed().split('\n');
    if (lineas.size() < 2)
        return;
    m_direccion = QString::fromUtf8(lineas[0].trimmed());
    m_pid = lineas[1].trimmed().toLongLong();
    // This must be set before anything opens the system bus. Qt's own connection and every child
    // process started afterwards, the python-dbusmock one included, then reach this daemon.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_direccion.toUtf8());
}

BusPrivado::~BusPrivado()
{
    // The forked daemon belongs to no QProcess, so it can only be stopped by its pid. With no pid
    // read, it is left alone.
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
}

QJsonObject modem(const QString &fabricante, const QString &modelo, const QString &operador,
                  int senal, int estado)
{
    return {{QStringLiteral("fabricante"), fabricante},
            {QStringLiteral("modelo"), modelo},
            {QStringLiteral("operador"), operador},
            {QStringLiteral("senal"), senal},
            {QStringLiteral("estado"), estado}};
}

ModemManagerSimulado::ModemManagerSimulado(const QJsonArray &modems, const QStringList &envios,
                                           int crearMs)
{
    // Everything the python side needs travels in one compact JSON string passed with -p: where to
    // write the log, the modems, the ordered replies for Send, and a delay in milliseconds for
    // Create.
    const QJsonObject parametros{
        {QStringLiteral("registro"), m_dir.filePath(QStringLiteral("registro"))},
        {QStringLiteral("modems"), modems},
        {QStringLiteral("envios"), QJsonArray::fromStringList(envios)},
        {QStringLiteral("crear_ms"), crearMs}};
    // Merging the channels lets listo() print stdout and stderr together when the service does not
    // come up.
    m_proceso.setProcessChannelMode(QProcess::MergedChannels);
    // Debian's own python3, which has Debian's python3-dbusmock.
    m_proceso.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                     QStringLiteral("-t"),
                     QStringLiteral(PULSARA_MODEM_TEST_DIR "/modemmanager_simulado.py"),
                     QStringLiteral("-p"),
                     QString::fromUtf8(QJsonDocument(parametros).toJson(QJsonDocument::Compact))});
}

ModemManagerSimulado::~ModemManagerSimulado()
{
    if (m_proceso.state() != QProcess::NotRunning) {
        // The process is asked to end first and killed if it is still running after 10 s. The last
        // wait reaps it before the QProcess is destroyed.
        m_proceso.terminate();
        if (!m_proceso.waitForFinished(10000))
            m_proceso.kill();
        m_proceso.waitForFinished(10000);
    }
}

bool ModemManagerSimulado::listo()
{
    // The loop polls every 20 ms for at most 30 s, and qWait keeps the event loop running
    // meanwhile. It leaves early when the process has exited, because the marker can no longer
    // appear.
    const QDeadlineTimer limite(30000);
    while (!limite.hasExpired()) {
        QFile f(m_dir.filePath(QStringLiteral("registro")));
        // This is a substring test, not a parse, so any line containing the quoted word counts.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("\"listo\""))
            return true;
        if (m_proceso.state() == QProcess::NotRunning)
            break;
        QTest::qWait(20);
    }
    qWarning("ModemManager simulado: %s", m_proceso.readAll().constData());
    return false;
}

QList<QJsonObject> ModemManagerSimulado::registro() const
{
    QFile f(m_dir.filePath(QStringLiteral("registro")));
    QList<QJsonObject> entradas;
    if (!f.open(QIODevice::ReadOnly))
        return entradas;
    // Blank lines, including the one after the final newline, are skipped. The readiness line is
    // dropped, so callers see only the calls the program made.
    for (const QByteArray &linea : f.readAll().split('\n'))
        if (!linea.trimmed().isEmpty()) {
            const QJsonObject o = QJsonDocument::fromJson(linea).object();
            if (!o.contains(QStringLiteral("listo")))
                entradas.append(o);
        }
    return entradas;
}

namespace
{
// Collects, in log order, the string under clave from each entry that has that key; entries
// without it are skipped.
QStringList rutas(const QList<QJsonObject> &registro, const QString &clave)
{
    QStringList r;
    for (const QJsonObject &o : registro)
        if (o.contains(clave))
            r.append(o[clave].toString());
    return r;
}
} // namespace

QStringList ModemManagerSimulado::enviados() const
{
    return rutas(registro(), QStringLiteral("enviar"));
}

QStringList ModemManagerSimulado::borrados() const
{
    return rutas(registro(), QStringLiteral("borrar"));
}

QList<QJsonObject> ModemManagerSimulado::creados() const
{
    QList<QJsonObject> c;
    for (const QJsonObject &o : registro())
        if (o.contains(QStringLiteral("crear")))
            c.append(o);
    return c;
}

} // namespace pulsara::test
