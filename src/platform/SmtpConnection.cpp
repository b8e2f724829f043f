// The SMTP exchange of the network library: the commands and replies of a session (HELO or
// EHLO, STARTTLS, AUTH, the envelope and DATA) over the transport below it.

#include "platform/NetworkModule.h"
#include "platform/SmtpClient.h"
#include "platform/ShownText.h"
#include "platform/SmtpTransport.h"

#include "platform/Error.h"

#include <QHash>

namespace pulsara::network
{

namespace
{

// A server's reply as the user is shown it.
QString shownReply(const mail::Reply &reply)
{
    return shownText(reply.text(), mail::kShownLines, mail::kShownChars);
}

class QtSmtpConnection : public SmtpConnection, private SmtpTransportEvents
{
public:
    using Timeouts = SmtpTimeouts;
    using ConnectionSettings = SmtpConnectionSettings;

    explicit QtSmtpConnection(SmtpEvents *events);

    void setTimeouts(const Timeouts &timeouts) override;
    bool connectToHost(const QString &host, quint16 port, const QString &userId,
                       const ConnectionSettings &settings, QString &error) override
    {
        return carriedOut([&] { connectNow(host, port, userId, settings); }, error);
    }
    bool isConnected() const override { return m_transport.isOpen(); }
    bool send(const PostMessage &message, QString &error) override
    {
        return carriedOut([&] { sendNow(message); }, error);
    }
    bool disconnectFromHost(QString &error) override
    {
        return carriedOut([&] { disconnectNow(); }, error);
    }

private:
    class Busy;

    void connectNow(const QString &host, quint16 port, const QString &userId,
                    const ConnectionSettings &settings);
    void sendNow(const PostMessage &message);
    void disconnectNow();

    mail::Reply command(const QByteArray &line);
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

    void onTransportClosed() override;
    void onBytesWritten() override;

    SmtpEvents *m_events;
    bool m_busy = false;
    bool m_needReset = false;
    // The data phase: what was in the write buffer before it, its size and what has gone out.
    bool m_inData = false;
    qint64 m_dataBase = 0;
    qint64 m_dataTotal = 0;
    qint64 m_dataSent = 0;
    SmtpTransport m_transport;
};

// Marks the client busy for the length of one operation. The client may be deleted while the
// operation waits, so the guard checks that it is still there before clearing the mark.
class QtSmtpConnection::Busy
{
public:
    explicit Busy(QtSmtpConnection *client) : m_client(client), m_alive(client->m_transport.alive())
    {
        if (client->m_busy)
            throw Error(SmtpClient::kBusy);
        client->m_busy = true;
    }
    ~Busy()
    {
        if (*m_alive)
            m_client->m_busy = false;
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    QtSmtpConnection *m_client;
    std::shared_ptr<bool> m_alive;
};

// The extensions an EHLO reply announces, by their upper-case keyword, with their
// parameters: "AUTH" -> {"LOGIN", "PLAIN"}. The first line is the greeting, not an extension.
QHash<QByteArray, QByteArrayList> extensions(const mail::Reply &ehlo)
{
    QHash<QByteArray, QByteArrayList> out;
    for (qsizetype i = 1; i < ehlo.lines.size(); ++i) {
        QByteArrayList words = ehlo.lines[i].mid(4).simplified().split(' ');
        if (words.isEmpty() || words.first().isEmpty())
            continue;
        const QByteArray keyword = words.takeFirst().toUpper();
        for (QByteArray &word : words)
            word = word.toUpper();
        out[keyword] += words;
    }
    return out;
}

// Writes over a buffer that held a secret before it is freed.
void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

QtSmtpConnection::QtSmtpConnection(SmtpEvents *events) : m_events(events), m_transport(this) {}

void QtSmtpConnection::setTimeouts(const Timeouts &timeouts)
{
    m_transport.setTimeouts(timeouts);
}

void QtSmtpConnection::onTransportClosed()
{
    m_inData = false;
    m_needReset = false;
    m_events->onDisconnected();
}

void QtSmtpConnection::onBytesWritten()
{
    if (!m_inData)
        return;
    const qint64 pending = m_transport.bytesToWrite();
    qint64 sent = std::clamp<qint64>(m_dataBase + m_dataTotal - pending, 0, m_dataTotal);
    // The count reaches its total only once the end mark has gone too: the server then has
    // the whole message, and may take it even if its answer never comes.
    if (pending > 0 && sent == m_dataTotal)
        --sent;
    if (sent <= m_dataSent)
        return;
    m_dataSent = sent;
    m_events->onPacketSent(m_dataSent, m_dataTotal);
}

void QtSmtpConnection::connectNow(const QString &host, quint16 port, const QString &userId,
                                  const ConnectionSettings &settings)
{
    using Security = ConnectionSettings::Security;
    Busy busy(this);
    if (m_transport.isOpen())
        throw Error(SmtpClient::kAlreadyConnected);
    if (!mail::isSafeCommandArgument(userId))
        throw Error(SmtpClient::kInvalidUserId);
    // A password never goes out in the clear: refused before anything is sent.
    if (settings.authenticate && settings.security == Security::None)
        throw Error(SmtpClient::kAuthNeedsTls);
    const bool extended = settings.security != Security::None || settings.authenticate;

    const QList<QHostAddress> addresses = m_transport.resolve(host);
    m_transport.dropReplies();
    m_needReset = false;
    m_transport.expectReply(); // the greeting
    QString error;
    if (!m_transport.connectTcp(addresses, port, error)) {
        m_events->onConnectionFailed();
        throw Error(error);
    }
    if (settings.security == Security::Tls)
        startTls(host, settings);

    const mail::Reply greeting = m_transport.readReply(m_transport.timeouts().replyMs);
    if (greeting.code == 220 && extended) {
        openExtendedSession(host, userId, settings);
        if (!m_transport.isOpen())
            throw Error(SmtpClient::kConnectionClosed);
        m_events->onConnected();
        return;
    }
    if (greeting.code == 220) {
        const mail::Reply helo = command("HELO " + userId.toLatin1() + "\r\n");
        if (helo.isPositive()) {
            if (!m_transport.isOpen())
                throw Error(SmtpClient::kConnectionClosed);
            m_events->onConnected();
            return;
        }
        endRefusedSession(helo);
    }
    endRefusedSession(greeting);
}

void QtSmtpConnection::openExtendedSession(const QString &host, const QString &userId,
                                           const ConnectionSettings &settings)
{
    const QByteArray ehloLine = "EHLO " + userId.toLatin1() + "\r\n";
    mail::Reply ehlo = command(ehloLine);
    if (!ehlo.isPositive())
        endRefusedSession(ehlo);
    if (settings.security == ConnectionSettings::Security::StartTls) {
        // Asked for, STARTTLS is never skipped: without it the session ends here.
        if (!extensions(ehlo).contains("STARTTLS")) {
            quitAndClose();
            throw Error(SmtpClient::kNoStartTls);
        }
        const mail::Reply reply = command("STARTTLS\r\n");
        if (reply.code != 220)
            endRefusedSession(reply);
        // Anything the server sent after its 220 came unprotected: it is dropped.
        m_transport.dropReplies();
        startTls(host, settings);
        // What the server said before TLS no longer counts: ask again.
        ehlo = command(ehloLine);
        if (!ehlo.isPositive())
            endRefusedSession(ehlo);
    }
    if (settings.authenticate)
        authenticate(ehlo, settings);
}

void QtSmtpConnection::startTls(const QString &host, const ConnectionSettings &settings)
{
    m_events->onSecuring();
    m_transport.startTls(host, settings.extraCaCertificates);
}

void QtSmtpConnection::authenticate(const mail::Reply &ehlo, const ConnectionSettings &settings)
{
    if (!m_transport.isEncrypted()) {
        quitAndClose();
        throw Error(SmtpClient::kAuthNeedsTls);
    }
    const QByteArrayList mechanisms = extensions(ehlo).value("AUTH");
    const bool plain = mechanisms.contains("PLAIN");
    if (!plain && !mechanisms.contains("LOGIN")) {
        quitAndClose();
        throw Error(SmtpClient::kNoAuthMechanism);
    }
    m_events->onAuthenticating();
    QByteArray login = settings.login.toUtf8();
    QByteArray password = settings.password.toUtf8();
    QByteArray line;
    mail::Reply reply;
    if (plain) {
        QByteArray credentials = '\0' + login + '\0' + password;
        line = "AUTH PLAIN " + credentials.toBase64() + "\r\n";
        wipe(credentials);
        reply = command(line);
    } else {
        reply = command("AUTH LOGIN\r\n");
        if (reply.code == 334) {
            reply = command(login.toBase64() + "\r\n");
            if (reply.code == 334) {
                line = password.toBase64() + "\r\n";
                reply = command(line);
            }
        }
    }
    wipe(line);
    wipe(password);
    if (reply.code == 235)
        return;
    if (reply.code == 535) {
        quitAndClose();
        throw Error(SmtpClient::kAuthRefused);
    }
    endRefusedSession(reply);
}

mail::Reply QtSmtpConnection::command(const QByteArray &line)
{
    // A reply nobody asked for has ended the connection; a 421 (the server is closing) says
    // why.
    while (m_transport.hasReply()) {
        const mail::Reply stale = m_transport.takeReply();
        if (stale.code == 421)
            refuse(stale);
    }
    if (!m_transport.isOpen())
        throw Error(SmtpClient::kConnectionClosed);
    m_transport.expectReply();
    if (!m_transport.write(line)) {
        m_transport.close();
        throw Error(SmtpClient::kWriteFailed);
    }
    return m_transport.readReply(m_transport.timeouts().replyMs);
}

void QtSmtpConnection::refuse(const mail::Reply &reply)
{
    const QString text = shownReply(reply);
    if (reply.code == 421)
        m_transport.close();
    throw Error(text);
}

void QtSmtpConnection::endRefusedSession(const mail::Reply &reply)
{
    const QString text = shownReply(reply);
    if (reply.code == 421)
        m_transport.close();
    else
        quitAndClose();
    throw Error(text);
}

void QtSmtpConnection::resetTransaction()
{
    // Called after a refusal, on the way to throwing it: a failing RSET must not replace that
    // error, and the next send tries again.
    m_needReset = true;
    const std::shared_ptr<bool> alive = m_transport.alive();
    try {
        if (m_transport.isOpen() && command("RSET\r\n").isPositive())
            m_needReset = false;
    } catch (const Error &) {
        if (!*alive)
            throw;
    }
}

void QtSmtpConnection::quitAndClose()
{
    if (m_transport.socketConnected()) {
        m_transport.dropReplies();
        m_transport.expectReply();
        m_transport.write("QUIT\r\n");
        m_transport.awaitReply(m_transport.timeouts().quitMs);
    }
    m_transport.close();
}

void QtSmtpConnection::sendNow(const PostMessage &message)
{
    Busy busy(this);
    if (message.fromAddress.isEmpty()) {
        m_events->onHeaderIncomplete(1);
        throw Error(SmtpClient::kNoSender);
    }
    QStringList recipients;
    for (const QStringList *list :
         {&message.toAddress, &message.toCarbonCopy, &message.toBlindCarbonCopy})
        for (const QString &address : *list)
            if (!address.isEmpty())
                recipients << address;
    if (recipients.isEmpty()) {
        m_events->onHeaderIncomplete(2);
        throw Error(SmtpClient::kNoRecipient);
    }
    if (!message.attachments.isEmpty())
        throw Error(SmtpClient::kAttachments);
    if (!mail::isSafeAddress(message.fromAddress))
        throw Error(SmtpClient::kInvalidSender);
    for (const QString &address : recipients)
        if (!mail::isSafeAddress(address))
            throw Error(SmtpClient::kInvalidRecipient);
    if (!m_transport.isOpen())
        throw Error(SmtpClient::kNotConnected);

    const QByteArray block = mail::dataBlock(mail::renderMessage(
        message, QDateTime::currentDateTime(), mail::newMessageId(message.fromAddress)));

    const std::shared_ptr<bool> alive = m_transport.alive();
    m_events->onSendStart();
    if (!*alive)
        throw Error(SmtpClient::kDestroyed);
    if (m_needReset) {
        const mail::Reply reply = command("RSET\r\n");
        if (!reply.isPositive())
            refuse(reply);
        m_needReset = false;
    }

    mail::Reply reply = command("MAIL FROM:<" + message.fromAddress.toLatin1() + ">\r\n");
    if (!reply.isPositive()) {
        if (reply.code != 421)
            resetTransaction();
        refuse(reply);
    }
    for (const QString &address : recipients) {
        reply = command("RCPT TO:<" + address.toLatin1() + ">\r\n");
        if (reply.isPositive())
            continue;
        if (reply.code != 421) {
            m_events->onRecipientNotFound(address);
            if (!*alive)
                throw Error(SmtpClient::kDestroyed);
            resetTransaction();
        }
        refuse(reply);
    }
    reply = command("DATA\r\n");
    if (reply.code != 354) {
        if (reply.code != 421)
            resetTransaction();
        refuse(reply);
    }

    // The count covers the mail's content, what follows its header, without the closing
    // ".\r\n": the header's bytes and the end mark go out uncounted.
    const qsizetype headerEnd = block.indexOf("\r\n\r\n");
    const qint64 header = headerEnd < 0 ? 0 : headerEnd + 4;
    m_dataTotal = std::max<qint64>(block.size() - header - 3, 0);
    m_dataBase = m_transport.bytesToWrite() + 3;
    m_dataSent = 0;
    m_inData = true;
    m_transport.expectReply();
    if (!m_transport.write(block)) {
        m_transport.close();
        throw Error(SmtpClient::kWriteFailed);
    }
    reply = m_transport.readReply(m_transport.timeouts().replyMs);
    m_inData = false;
    if (reply.isPositive()) {
        // The server has it all, so every byte went out, whatever the write notices said.
        if (m_dataSent < m_dataTotal) {
            m_dataSent = m_dataTotal;
            m_events->onPacketSent(m_dataSent, m_dataTotal);
        }
        if (*alive)
            m_events->onSuccess();
        return;
    }
    m_events->onFailure();
    if (!*alive)
        throw Error(shownReply(reply));
    refuse(reply);
}

void QtSmtpConnection::disconnectNow()
{
    Busy busy(this);
    if (!m_transport.isOpen())
        return;
    quitAndClose();
}

} // namespace

SmtpConnection *newSmtpConnection(SmtpEvents *events)
{
    return new QtSmtpConnection(events);
}

} // namespace pulsara::network
