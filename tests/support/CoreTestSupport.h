#pragma once

#include "core/Mensaje.h"
#include "envio/FabricaRutas.h"
#include "platform/Error.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <unistd.h>
#include <vector>

// What tests of the code without windows share; it links no widget.
namespace pulsara::test
{

// Program-wide set-up for a test executable without windows: settings kept out of the
// user's own configuration.
void prepareCoreApplication();

// What a test's program is built with: the program's fixed times at a hundredth, the mail
// server given a few seconds at most.
OpcionesEnvio opcionesEnvio();

// What errorOf gives for a call that throws nothing.
inline const QString kNoError = QStringLiteral("<no error>");

// The text of the pulsara::Error the call throws, or kNoError.
template <typename Call> QString errorOf(Call call)
{
    try {
        call();
    } catch (const Error &error) {
        return error.text();
    }
    return kNoError;
}

// Runs the action once, as soon as the condition holds, looked at every few milliseconds
// while an event loop runs (a send's wait, say); nothing once the context has gone.
void whenTrue(QObject *context, std::function<bool()> condition, std::function<void()> action);

// While it lives the process acts as an ordinary user ("nobody"), for whom file permissions
// hold (root ignores them). Nothing to do for a process that is no root.
class ComoUsuario
{
public:
    ComoUsuario() : m_root(::geteuid() == 0)
    {
        if (m_root && ::seteuid(65534) != 0)
            qFatal("cannot act as nobody");
    }
    ~ComoUsuario()
    {
        if (m_root && ::seteuid(0) != 0)
            qFatal("cannot come back to root");
    }
    ComoUsuario(const ComoUsuario &) = delete;
    ComoUsuario &operator=(const ComoUsuario &) = delete;

private:
    bool m_root;
};

// Writes bytes to a file, creating folders as needed.
void writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);
// The messages of every whole record of a store's bytes, in order.
std::vector<TMensaje> mensajesAlmacenados(const QByteArray &bytes);

// The process's resident memory in bytes.
qint64 residentBytes();

// While it lives, no file of this process may grow beyond the given size: a write past it
// fails as on a full disk (EFBIG, "Disk full"), for root too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    qint64 m_before;
    void (*m_signal)(int);
};

} // namespace pulsara::test
