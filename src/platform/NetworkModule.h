#pragma once

#include "platform/Error.h"
#include "platform/MailFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace pulsara
{
class PostAbort;
}

// The network library: what speaks to the mail, web and SMS gateway servers, with Qt's network and
// TLS code under it. It is a module of its own, opened the first time a message goes out, so the
// program's start does not wait for those libraries to load. Only the types below pass
// between the program and the module: no exception and no Qt network type crosses.
namespace pulsara::network
{

// The module's file name. It lies in the package's library folder, found from the executable's.
inline constexpr char kFileName[] = "pulsara-red.so";
// The name of the one function the module exports, and the version of what it returns; a
// module of another version is not used.
inline constexpr char kEntryName[] = "pulsara_network_module";
inline constexpr int kInterfaceVersion = 3;

struct SmtpTimeouts {
    int connectMs = 30000; // host lookup and the TCP connection, each
    int replyMs = 60000;   // each reply of the server
    int quitMs = 5000;     // the reply to QUIT before the connection is closed anyway
};

// How a connection is made. The defaults give plain SMTP with HELO.
struct SmtpConnectionSettings {
    enum class Security { None, StartTls, Tls };
    Security security = Security::None;
    bool authenticate = false;
    QString login;
    QString password;
    // Certificate authorities trusted besides the system's (a test's own authority), as PEM.
    QList<QByteArray> extraCaCertificates;
};

// What a connection tells its owner in the middle of an operation. The owner may delete the
// connection from any of these; the operation then ends with SmtpClient::kDestroyed.
class SmtpEvents
{
public:
    virtual void onConnected() = 0;
    virtual void onConnectionFailed() = 0;
    virtual void onSendStart() = 0;
    virtual void onPacketSent(qint64 sent, qint64 total) = 0;
    virtual void onRecipientNotFound(const QString &address) = 0;
    virtual void onHeaderIncomplete(int kind) = 0;
    virtual void onFailure() = 0;
    virtual void onSuccess() = 0;
    virtual void onDisconnected() = 0;
    virtual void onSecuring() = 0;
    virtual void onAuthenticating() = 0;

protected:
    ~SmtpEvents() = default;
};

// One SMTP connection, made by the module. An operation that fails returns false with the
// error's text in `error`; the object may be gone by then (see SmtpEvents), so the caller
// touches it no more.
class SmtpConnection
{
public:
    virtual ~SmtpConnection() = default;
    virtual void setTimeouts(const SmtpTimeouts &timeouts) = 0;
    virtual bool connectToHost(const QString &host, quint16 port, const QString &userId,
                               const SmtpConnectionSettings &settings, QString &error) = 0;
    virtual bool isConnected() const = 0;
    virtual bool send(const PostMessage &message, QString &error) = 0;
    virtual bool disconnectFromHost(QString &error) = 0;
};

// Runs one operation of the module and turns its failure into the error's text, so no
// exception leaves the module. Only `error` is touched afterwards: the object the operation
// belongs to may have been deleted by the time it ends.
template <typename Operation> bool carriedOut(Operation operation, QString &error)
{
    try {
        operation();
        return true;
    } catch (const Error &e) {
        error = e.text();
        return false;
    }
}

// What the module's entry function returns.
struct Module {
    int interfaceVersion;
    SmtpConnection *(*newSmtpConnection)(SmtpEvents *events);
    // See pulsara::postForm; false with the error's text when no answer could be had.
    bool (*postForm)(const QUrl &url, const QByteArray &body, const QString &contentType,
                     int timeoutMs, PostAbort *abort, QByteArray &answer, QString &error);
    // See pulsara::httpGet; the same.
    bool (*httpGet)(const QUrl &url, const QList<QByteArray> &extraCaCertificates, int timeoutMs,
                    PostAbort *abort, QByteArray &answer, QString &error);
};

// The module, opened on the first call. Throws pulsara::Error with a text for the user when
// it cannot be found or is not one of this program's version.
const Module &module();

// Opens the module at `path` (a file name alone is looked for as the loader does) and
// returns its table, or nullptr with the reason in `error`. For the one above and tests.
const Module *load(const char *path, QString &error);

} // namespace pulsara::network
