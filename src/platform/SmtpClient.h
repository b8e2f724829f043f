#pragma once

#include "platform/Error.h"
#include "platform/MailFormat.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <memory>

class QEventLoop;
class QHostAddress;
class QSslSocket;

namespace pulsara
{

// An SMTP client. With the default connection settings it speaks plain SMTP (HELO, no
// extensions); security or authentication switch it to EHLO, STARTTLS or TLS from the start,
// and AUTH PLAIN or LOGIN over TLS only. Each operation waits
// for the server in a local event loop, so the windows keep working meanwhile, and reports
// failure by throwing pulsara::Error with a text. One operation runs at a time: a call made
// while another is waiting fails with an error and leaves the running one alone.
//
// The client takes everything it needs as arguments and reads nothing of the program's state.
class SmtpClient : public QObject
{
    Q_OBJECT
public:
    struct Timeouts {
        int connectMs = 30000; // host lookup and the TCP connection, each
        int replyMs = 60000;   // each reply of the server
        int quitMs = 5000;     // the reply to QUIT before the connection is closed anyway
    };

    // How the connection is made. The defaults give plain SMTP with HELO.
    struct ConnectionSettings {
        enum class Security { None, StartTls, Tls };
        Security security = Security::None;
        bool authenticate = false;
        QString login;
        QString password;
        // Certificate authorities trusted besides the system's (a test's own authority).
        QList<QSslCertificate> extraCaCertificates;
    };

    // The error texts of the client's own failures; a refusal carries the server's reply.
    static const QString kNullRemoteAddress; // the host name resolves to no address
    static const QString kBusy;              // another operation of this client is running
    static const QString kAlreadyConnected;
    static const QString kNotConnected;
    static const QString kNoSender;      // after headerIncomplete(1)
    static const QString kNoRecipient;   // after headerIncomplete(2)
    static const QString kAttachments;   // the message names attachments
    static const QString kInvalidSender; // control character, space, '<' or '>' ...
    static const QString kInvalidRecipient;
    static const QString kInvalidUserId;
    static const QString kConnectTimeout;
    static const QString kLookupTimeout;
    static const QString kReplyTimeout;
    static const QString kConnectionClosed; // the server closed the connection
    static const QString kInvalidReply;     // the server sent something that is no reply
    static const QString kWriteFailed;
    static const QString kDestroyed;       // the client was deleted while waiting
    static const QString kAuthNeedsTls;    // authentication asked for without TLS
    static const QString kNoStartTls;      // STARTTLS asked for, the server does not offer it
    static const QString kNoAuthMechanism; // neither AUTH PLAIN nor AUTH LOGIN offered
    static const QString kAuthRefused;     // the server refused the login or the password
    static const QString kTlsFailed;       // the TLS handshake failed, certificate aside

    // What the user is told about a certificate that could not be verified.
    static QString certificateProblem(const QList<QSslError> &errors, const QString &host);

    explicit SmtpClient(QObject *parent = nullptr);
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
    bool isConnected() const { return m_open; }
    // Submits one message over the open connection.
    void send(const PostMessage &message);
    // Sends QUIT, waits briefly for the answer and closes the connection in any case.
    // Does nothing when no connection is open.
    void disconnectFromHost();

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
    class Busy;

    QList<QHostAddress> resolve(const QString &host);
    bool connectTcp(const QList<QHostAddress> &addresses, quint16 port, QString &error);
    mail::Reply command(const QByteArray &line);
    mail::Reply readReply(int timeoutMs);
    // Waits a short while on the connection alone for the reply to come.
    void waitForQuickReply(int timeoutMs);
    // Throws the server's refusal; a 421 (the server is closing) ends the connection first.
    [[noreturn]] void refuse(const mail::Reply &reply);
    // A refused greeting or HELO: QUIT (none after a 421), close, throw the reply.
    [[noreturn]] void endRefusedSession(const mail::Reply &reply);
    void openExtendedSession(const QString &host, const QString &userId,
                             const ConnectionSettings &settings);
    void startTls(const QString &host, const ConnectionSettings &settings);
    void authenticate(const mail::Reply &ehlo, const ConnectionSettings &settings);
    void resetTransaction();
    void quitAndClose();
    void closeConnection();
    void markClosed();
    // Runs a local event loop until done() holds or the time is up (false). Throws kDestroyed,
    // touching nothing of the object, when the client is deleted meanwhile.
    template <typename Done> bool waitFor(Done done, int timeoutMs);
    void wake();

    // Feeds what has arrived to the parser, a piece at a time; a reply no command asked for
    // ends the connection.
    void readArrived();
    void onReadyRead();
    void onSocketDisconnected();
    void onBytesWritten();

    QSslSocket *socket();

    QSslSocket *m_socket = nullptr;
    QList<QSslError> m_sslErrors;
    mail::ReplyParser m_parser;
    Timeouts m_timeouts;
    std::shared_ptr<bool> m_alive;
    QEventLoop *m_loop = nullptr;
    bool m_busy = false;
    bool m_open = false;
    bool m_needReset = false;
    // A command (or the greeting) waits for its reply; only then may the server speak.
    bool m_awaiting = false;
    // The data phase: what was in the write buffer before it, its size and what has gone out.
    bool m_inData = false;
    qint64 m_dataBase = 0;
    qint64 m_dataTotal = 0;
    qint64 m_dataSent = 0;
};

} // namespace pulsara
