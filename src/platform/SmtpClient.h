#pragma once

#include "platform/Error.h"
#include "platform/MailFormat.h"
#include "platform/NetworkModule.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace pulsara
{

// An SMTP client. With the default connection settings it speaks plain SMTP (HELO, no
// extensions); security or authentication switch it to EHLO, STARTTLS or TLS from the start,
// and AUTH PLAIN or LOGIN over TLS only. Each operation waits
// for the server in a local event loop, so the windows keep working meanwhile, and reports
// failure by throwing pulsara::Error with a text. One operation runs at a time: a call made
// while another is waiting fails with an error and leaves the running one alone.
//
// The connection itself is made at the first operation: by the network library, opened then,
// unless the client was given a maker of its own (a test's stand-in transport). The client
// takes everything it needs as arguments and reads nothing of the program's state.
class SmtpClient : public QObject, private network::SmtpEvents
{
    Q_OBJECT
public:
    using Timeouts = network::SmtpTimeouts;
    using ConnectionSettings = network::SmtpConnectionSettings;

    // The error texts of the client's own failures; a refusal carries the server's reply.
    // The host name resolves to no address.
    static inline const QString kNullRemoteAddress = QStringLiteral("Null Remote Address");
    // Another operation of this client is running.
    static inline const QString kBusy =
        QStringLiteral("The mail connection is busy with another operation");
    static inline const QString kAlreadyConnected =
        QStringLiteral("Already connected to a mail server");
    static inline const QString kNotConnected = QStringLiteral("Not connected to a mail server");
    // After headerIncomplete(1) and headerIncomplete(2).
    static inline const QString kNoSender = QStringLiteral("Header incomplete: no sender address");
    static inline const QString kNoRecipient = QStringLiteral("Header incomplete: no recipient");
    // The message names attachments.
    static inline const QString kAttachments = QStringLiteral("Attachments are not supported");
    // A control character, a space, '<' or '>' ...
    static inline const QString kInvalidSender =
        QStringLiteral("The sender address holds a character that is not allowed");
    static inline const QString kInvalidRecipient =
        QStringLiteral("A recipient address holds a character that is not allowed");
    static inline const QString kInvalidUserId =
        QStringLiteral("The user ID holds a character that is not allowed");
    static inline const QString kConnectTimeout =
        QStringLiteral("Timed out connecting to the mail server");
    static inline const QString kLookupTimeout =
        QStringLiteral("Timed out looking up the mail server's address");
    static inline const QString kReplyTimeout =
        QStringLiteral("Timed out waiting for the mail server's reply");
    // The server closed the connection.
    static inline const QString kConnectionClosed =
        QStringLiteral("The mail server closed the connection");
    // The server sent something that is no reply.
    static inline const QString kInvalidReply =
        QStringLiteral("The mail server sent an invalid reply");
    static inline const QString kWriteFailed = QStringLiteral("Could not write to the mail server");
    // The client was deleted while waiting.
    static inline const QString kDestroyed = QStringLiteral("The mail connection was deleted");
    // Authentication asked for without TLS.
    static inline const QString kAuthNeedsTls =
        QStringLiteral("La autenticación necesita una conexión segura: elige STARTTLS o SSL/TLS");
    // STARTTLS asked for, the server does not offer it.
    static inline const QString kNoStartTls = QStringLiteral("El servidor no ofrece STARTTLS");
    // Neither AUTH PLAIN nor AUTH LOGIN offered.
    static inline const QString kNoAuthMechanism =
        QStringLiteral("El servidor no ofrece la autenticación AUTH PLAIN ni AUTH LOGIN");
    // The server refused the login or the password.
    static inline const QString kAuthRefused = QStringLiteral("Usuario o contraseña rechazados");
    // The TLS handshake failed, certificate aside.
    static inline const QString kTlsFailed =
        QStringLiteral("No se ha podido establecer la conexión segura con el servidor");

    // Makes the connection an operation goes over; it reports to the events it is given.
    using ConnectionMaker =
        std::function<std::unique_ptr<network::SmtpConnection>(network::SmtpEvents &events)>;

    explicit SmtpClient(QObject *parent = nullptr);
    // A client whose connection comes from the given maker instead of the network library.
    explicit SmtpClient(ConnectionMaker maker, QObject *parent = nullptr);
    ~SmtpClient() override;

    void setTimeouts(const Timeouts &timeouts);
    Timeouts timeouts() const { return m_timeouts; }

    // Resolves the host, connects, reads the greeting and sends "HELO userId".
    void connectToHost(const QString &host, quint16 port, const QString &userId);
    // The same with security and authentication: EHLO, then STARTTLS (or TLS from the
    // start), the certificate checked against the trusted authorities and the host name,
    // EHLO again, then AUTH. Authentication without TLS is refused before connecting.
    void connectToHost(const QString &host, quint16 port, const QString &userId,
                       const ConnectionSettings &settings);
    // True while a connection to the server is open (from the TCP connection on).
    bool isConnected() const { return m_connection && m_connection->isConnected(); }
    // Submits one message over the open connection.
    void send(const PostMessage &message);
    // Sends QUIT, waits briefly for the answer and closes the connection in any case.
    // Does nothing when no connection is open.
    void disconnectFromHost();
    // Ends the connection at once, without QUIT: an operation waiting on the server fails
    // with kDestroyed. The next operation makes a new connection.
    void abort();

signals:
    void connected();
    void connectionFailed();
    void sendStart();
    void packetSent(qint64 sent, qint64 total);
    void recipientNotFound(const QString &address);
    void headerIncomplete(int kind);
    void failure();
    void success();
    void disconnected();
    // The secure steps of a connect, before connected().
    void securing();
    void authenticating();

private:
    void onConnected() override { emit connected(); }
    void onConnectionFailed() override { emit connectionFailed(); }
    void onSendStart() override { emit sendStart(); }
    void onPacketSent(qint64 sent, qint64 total) override { emit packetSent(sent, total); }
    void onRecipientNotFound(const QString &address) override { emit recipientNotFound(address); }
    void onHeaderIncomplete(int kind) override { emit headerIncomplete(kind); }
    void onFailure() override { emit failure(); }
    void onSuccess() override { emit success(); }
    void onDisconnected() override { emit disconnected(); }
    void onSecuring() override { emit securing(); }
    void onAuthenticating() override { emit authenticating(); }

    // The connection, made at the first operation (which opens the network library).
    network::SmtpConnection &connection();

    ConnectionMaker m_maker;
    Timeouts m_timeouts;
    std::unique_ptr<network::SmtpConnection> m_connection;
};

} // namespace pulsara
