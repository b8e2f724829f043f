#pragma once

#include "platform/MailFormat.h"
#include "platform/NetworkModule.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

#include <memory>

class QEventLoop;
class QSslSocket;

namespace pulsara::network
{

// What the transport tells the SMTP exchange above it.
class SmtpTransportEvents
{
public:
    // The connection was open and has ended: closed by either side, or found out of step.
    virtual void onTransportClosed() = 0;
    // Bytes of what was written have gone out.
    virtual void onBytesWritten() = 0;

protected:
    ~SmtpTransportEvents() = default;
};

// The connection under the SMTP exchange: Qt's TCP and TLS socket, the waits with their
// time-outs, and the server's replies cut out of what arrives. It knows no command. Each wait
// runs a local event loop; a failure throws pulsara::Error with its text. When the transport
// is deleted during a wait, the wait throws SmtpClient::kDestroyed, touching nothing of it.
class SmtpTransport : public QObject
{
public:
    explicit SmtpTransport(SmtpTransportEvents *events);
    ~SmtpTransport() override;
    SmtpTransport(const SmtpTransport &) = delete;
    SmtpTransport &operator=(const SmtpTransport &) = delete;

    void setTimeouts(const SmtpTimeouts &timeouts) { m_timeouts = timeouts; }
    const SmtpTimeouts &timeouts() const { return m_timeouts; }
    // Turns false when the transport is deleted: held by whoever must find that out after a
    // call that may have deleted it.
    std::shared_ptr<bool> alive() const { return m_alive; }

    // The host's addresses: an address as written, or those a lookup finds.
    QList<QHostAddress> resolve(const QString &host);
    // Connects to the first of the addresses that takes the connection, which is then open.
    // False with the last address's error in `error`.
    bool connectTcp(const QList<QHostAddress> &addresses, quint16 port, QString &error);
    // The TLS handshake over the open connection, the certificate checked against the
    // trusted authorities (the system's and the extra ones, as PEM) and the host name. A
    // failure closes the connection and throws what the user is told.
    void startTls(const QString &host, const QList<QByteArray> &extraCaCertificates);
    // From the TCP connection until either side ends it.
    bool isOpen() const { return m_open; }
    bool isEncrypted() const;
    // The socket itself is still connected, so a last command may be sent.
    bool socketConnected() const;
    // Ends the connection at once; replies not yet taken are dropped.
    void close();

    // A command (or the greeting) now waits for its reply: only then may the server speak.
    // A reply nobody asked for ends the connection.
    void expectReply() { m_awaiting = true; }
    // Writes all of the bytes, or returns false.
    bool write(const QByteArray &bytes);
    qint64 bytesToWrite() const;
    bool hasReply() const { return m_parser.hasReply(); }
    mail::Reply takeReply() { return m_parser.takeReply(); }
    void dropReplies() { m_parser.clear(); }
    // Waits for the reply asked for and takes it. Throws when it does not come: a time-out or
    // something that is no reply ends the connection first.
    mail::Reply readReply(int timeoutMs);
    // Waits at most that long for the reply asked for, leaving it untaken; throws nothing
    // but kDestroyed.
    void awaitReply(int timeoutMs);

private:
    // Runs a local event loop until done() holds or the time is up (false).
    template <typename Done> bool waitFor(Done done, int timeoutMs);
    void wake();
    // Waits a short while on the connection alone for the reply to come.
    void waitForQuickReply(int timeoutMs);
    void markClosed();

    // Feeds what has arrived to the parser, a piece at a time; a reply no command asked for
    // ends the connection.
    void readArrived();
    void onReadyRead();
    void onSocketDisconnected();

    QSslSocket *socket();

    SmtpTransportEvents *m_events;
    QSslSocket *m_socket = nullptr;
    QList<QSslError> m_sslErrors;
    mail::ReplyParser m_parser;
    SmtpTimeouts m_timeouts;
    std::shared_ptr<bool> m_alive;
    QEventLoop *m_loop = nullptr;
    bool m_open = false;
    bool m_awaiting = false;
};

} // namespace pulsara::network
