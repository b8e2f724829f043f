#pragma once

#include "platform/Error.h"
#include "platform/MailFormat.h"

#include <QObject>
#include <QString>
#include <memory>

class QEventLoop;
class QHostAddress;
class QTcpSocket;

namespace pulsara
{

// A plain SMTP client (HELO only: no extensions, authentication or TLS). Each operation waits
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
    static const QString kDestroyed; // the client was deleted while waiting

    explicit SmtpClient(QObject *parent = nullptr);
    ~SmtpClient() override;

    void setTimeouts(const Timeouts &timeouts);
    Timeouts timeouts() const { return m_timeouts; }

    // Resolves the host, connects, reads the greeting and sends "HELO userId".
    void connectToHost(const QString &host, quint16 port, const QString &userId);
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

    QTcpSocket *m_socket;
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
