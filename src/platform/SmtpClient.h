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
        QStringLiteral("La conexión de correo está ocupada con otra operación");
    static inline const QString kAlreadyConnected =
        QStringLiteral("Ya hay una conexión abierta con un servidor de correo");
    static inline const QString kNotConnected =
        QStringLiteral("No hay conexión con un servidor de correo");
    // After headerIncomplete(1) and headerIncomplete(2).
    static inline const QString kNoSender =
        QStringLiteral("Cabecera incompleta: falta la dirección del remitente");
    static inline const QString kNoRecipient =
        QStringLiteral("Cabecera incompleta: falta el destinatario");
    // The message names attachments.
    static inline const QString kAttachments =
        QStringLiteral("No se pueden enviar ficheros adjuntos");
    // A control character, a space, '<' or '>' ...
    static inline const QString kInvalidSender =
        QStringLiteral("La dirección del remitente tiene un carácter no permitido");
    static inline const QString kInvalidRecipient =
        QStringLiteral("La dirección de un destinatario tiene un carácter no permitido");
    static inline const QString kInvalidUserId =
        QStringLiteral("El usuario tiene un carácter no permitido");
    static inline const QString kConnectTimeout =
        QStringLiteral("Se ha agotado el tiempo de espera al conectar con el servidor de correo");
    static inline const QString kLookupTimeout = QStringLiteral(
        "Se ha agotado el tiempo de espera al buscar la dirección del servidor de correo");
    static inline const QString kReplyTimeout =
        QStringLiteral("Se ha agotado el tiempo de espera de la respuesta del servidor de correo");
    // The server closed the connection.
    static inline const QString kConnectionClosed =
        QStringLiteral("La conexión con el servidor de correo se ha cerrado");
    // The server sent something that is no reply.
    static inline const QString kInvalidReply =
        QStringLiteral("El servidor de correo ha enviado una respuesta no válida");
    static inline const QString kWriteFailed =
        QStringLiteral("No se ha podido escribir en la conexión con el servidor de correo");
    // The client was deleted while waiting.
    static inline const QString kDestroyed =
        QStringLiteral("La conexión de correo se ha eliminado");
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

    // A client that waits for the server as long as the timeouts say.
    explicit SmtpClient(const Timeouts &timeouts = Timeouts(), QObject *parent = nullptr);
    // A client whose connection comes from the given maker instead of the network library.
    explicit SmtpClient(ConnectionMaker maker, const Timeouts &timeouts = Timeouts(),
                        QObject *parent = nullptr);
    ~SmtpClient() override;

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
    // The last send handed the server the whole message, its end mark included, and no
    // answer to it came (the wait ran out, the connection went or was cut): the server may
    // have taken it. False after a send the server answered, and after one that failed
    // before the message's end went out.
    bool unanswered() const { return m_dataEnd && !m_answered; }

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
    void onPacketSent(qint64 sent, qint64 total) override
    {
        m_dataEnd = m_dataEnd || (total > 0 && sent >= total);
        emit packetSent(sent, total);
    }
    void onRecipientNotFound(const QString &address) override { emit recipientNotFound(address); }
    void onHeaderIncomplete(int kind) override { emit headerIncomplete(kind); }
    void onFailure() override
    {
        m_answered = true;
        emit failure();
    }
    void onSuccess() override
    {
        m_answered = true;
        emit success();
    }
    void onDisconnected() override { emit disconnected(); }
    void onSecuring() override { emit securing(); }
    void onAuthenticating() override { emit authenticating(); }

    // The connection, made at the first operation (which opens the network library).
    network::SmtpConnection &connection();

    ConnectionMaker m_maker;
    Timeouts m_timeouts;
    std::unique_ptr<network::SmtpConnection> m_connection;
    // Of the last send: the message's end went out; the server answered it.
    bool m_dataEnd = false;
    bool m_answered = false;
};

} // namespace pulsara
