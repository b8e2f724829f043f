/*
 * Shared helpers for tests without windows. They switch standard paths to test mode and build
 * sending options with scaled times and short mail deadlines. A timer-driven helper runs an action
 * once a condition holds. Others write and read files, decode a store's fixed-size records, and
 * read resident memory from /proc. FileSizeLimit caps file growth for its own lifetime.
 */
#include "CoreTestSupport.h"

#include "store/Almacen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace pulsara::test
{

void prepareCoreApplication()
{
    // Standard paths then resolve to test locations, so this must run before anything looks up a
    // settings or data path.
    QStandardPaths::setTestModeEnabled(true);
}

OpcionesEnvio opcionesEnvio()
{
    OpcionesEnvio opciones;
    opciones.tiempos = timing::Scale(0.01);
    opciones.plazosCorreo.connectMs = 5000;
    opciones.plazosCorreo.replyMs = 5000;
    opciones.plazosCorreo.quitMs = 1000;
    return opciones;
}

void whenTrue(QObject *context, std::function<bool()> condition, std::function<void()> action)
{
    // The timer is a child of the context, so destroying the context deletes the timer and its
    // connection, and the action then never runs.
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, condition, action] {
        if (!condition())
            return;
        // The timer is stopped before the action, so an action that spins an event loop cannot
        // fire it again. It goes by deleteLater because it is the sender of the slot now running.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

std::vector<TMensaje> mensajesAlmacenados(const QByteArray &bytes)
{
    std::vector<TMensaje> lista;
    // Only whole records are decoded: bytes worth two and a half records give two messages and the
    // trailing part is ignored.
    for (qsizetype i = 0; i + almacen::kTamRegistro <= bytes.size(); i += almacen::kTamRegistro)
        lista.push_back(almacen::decodificar(bytes.constData() + i));
    return lista;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is resident pages. For example, "900 300 ..." with 4096-byte pages
    // gives 1228800. A file that cannot be read or parsed gives 0.
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
    // process. The earlier handler is kept for the destructor.
    m_signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    m_before = qint64(limit.rlim_cur);
    // Only the soft limit changes; the hard limit stays as it was.
    limit.rlim_cur = rlim_t(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        qFatal("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // The old limit comes back before the old handler, so a default SIGXFSZ action can never meet
    // the test limit.
    limit.rlim_cur = rlim_t(m_before);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_signal);
}

} // namespace pulsara::test
