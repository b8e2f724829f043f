// The SMTP connection of the network library: Qt's TCP and TLS socket under the dialogue.

#include "platform/NetworkModule.h"
#include "platform/SmtpClient.h"

#include "platform/Error.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace pulsara::network
{

namespace
{

class QtSmtpConnection : public QObject, public SmtpConnection
{
public:
    using Timeouts = SmtpTimeouts;
    using ConnectionSettings = SmtpConnectionSettings;

    explicit QtSmtpConnection(SmtpEvents *events);
    ~QtSmtpConnection() override;

    void setTimeouts(const Timeouts &timeouts) override;
    bool connectToHost(const QString &host, quint16 port, const QString &userId,
                       const ConnectionSettings &settings, QString &error) override
    {
        return carriedOut([&] { connectNow(host, port, userId, settings); }, error);
    }
    bool isConnected() const override { return m_open; }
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
    // touching nothing of the object, when the connection is deleted meanwhile.
    template <typename Done> bool waitFor(Done done, int timeoutMs);
    void wake();

    // Feeds what has arrived to the parser, a piece at a time; a reply no command asked for
    // ends the connection.
    void readArrived();
    void onReadyRead();
    void onSocketDisconnected();
    void onBytesWritten();

    QSslSocket *socket();

    SmtpEvents *m_events;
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

// Marks the client busy for the length of one operation. The client may be deleted while the
// operation waits, so the guard checks that it is still there before clearing the mark.
class QtSmtpConnection::Busy
{
public:
    explicit Busy(QtSmtpConnection *client) : m_client(client), m_alive(client->m_alive)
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

// How long a reply is waited for without serving the rest of the program.
constexpr int kQuickReplyMs = 20;

// RFC 6761: names under "invalid" never resolve; they are answered here, without asking.
bool isReservedInvalid(const QString &host)
{
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name == QLatin1String("invalid") || name.endsWith(QLatin1String(".invalid"));
}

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

// What the user is told about a certificate that could not be verified.
QString certificateProblem(const QList<QSslError> &errors, const QString &host);

QtSmtpConnection::QtSmtpConnection(SmtpEvents *events)
    : m_events(events), m_alive(std::make_shared<bool>(true))
{
}

QtSmtpConnection::~QtSmtpConnection()
{
    *m_alive = false;
    if (m_loop)
        m_loop->quit();
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
}

// The socket is made for the first connection: making one loads the TLS library, which
// need not be loaded before a connection is asked for.
QSslSocket *QtSmtpConnection::socket()
{
    if (m_socket)
        return m_socket;
    m_socket = new QSslSocket(this);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // What the server sends waits in a bounded buffer until it is read.
    m_socket->setReadBufferSize(64 * 1024);
    connect(m_socket, &QTcpSocket::readyRead, this, &QtSmtpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &QtSmtpConnection::onSocketDisconnected);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &QtSmtpConnection::onBytesWritten);
    connect(m_socket, &QTcpSocket::connected, this, &QtSmtpConnection::wake);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &QtSmtpConnection::wake);
    connect(m_socket, &QSslSocket::encrypted, this, &QtSmtpConnection::wake);
    // The errors are kept for the notice and never ignored: the handshake then fails.
    connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        m_sslErrors = errors;
        wake();
    });
    return m_socket;
}

void QtSmtpConnection::setTimeouts(const Timeouts &timeouts)
{
    m_timeouts = timeouts;
}

template <typename Done> bool QtSmtpConnection::waitFor(Done done, int timeoutMs)
{
    if (done())
        return true;
    const std::shared_ptr<bool> alive = m_alive;
    const QDeadlineTimer deadline(std::max(0, timeoutMs));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QEventLoop *const outer = m_loop;
    m_loop = &loop;
    bool reached = true;
    while (!done()) {
        if (deadline.hasExpired()) {
            reached = false;
            break;
        }
        timer.start(std::max<qint64>(1, deadline.remainingTime()));
        loop.exec();
        if (!*alive)
            throw Error(SmtpClient::kDestroyed);
    }
    m_loop = outer;
    return reached;
}

void QtSmtpConnection::wake()
{
    if (m_loop)
        m_loop->quit();
}

void QtSmtpConnection::readArrived()
{
    // Read in pieces no longer than a reply line, so a server that floods is stopped after
    // a few bytes of what nobody asked for, not after all of it has been taken in.
    constexpr qint64 kPiece = mail::ReplyParser::kMaxLineLength;
    while (socket()->bytesAvailable() > 0) {
        m_parser.feed(socket()->read(kPiece));
        const int allowed = m_awaiting ? 1 : 0;
        if (m_parser.replyCount() > allowed || (m_parser.hasError() && !m_awaiting)) {
            // A reply no command asked for: the dialogue is out of step. Nothing more is read
            // and the connection ends as a dropped one; the replies already in stay for the
            // one waiting, and a 421 among them is still told.
            socket()->abort();
            markClosed();
            return;
        }
    }
}

void QtSmtpConnection::onReadyRead()
{
    readArrived();
    wake();
}

void QtSmtpConnection::onSocketDisconnected()
{
    // The last words of a server that closes on its own may still wait in the buffer.
    if (socket()->isOpen())
        readArrived();
    wake();
    markClosed();
}

void QtSmtpConnection::onBytesWritten()
{
    if (!m_inData)
        return;
    const qint64 sent =
        std::clamp<qint64>(m_dataBase + m_dataTotal - socket()->bytesToWrite(), 0, m_dataTotal);
    if (sent <= m_dataSent)
        return;
    m_dataSent = sent;
    m_events->onPacketSent(m_dataSent, m_dataTotal);
}

void QtSmtpConnection::markClosed()
{
    if (!m_open)
        return;
    m_open = false;
    m_inData = false;
    m_needReset = false;
    m_events->onDisconnected();
}

void QtSmtpConnection::closeConnection()
{
    if (m_socket)
        m_socket->abort();
    m_parser.clear();
    m_awaiting = false;
    markClosed();
}

QList<QHostAddress> QtSmtpConnection::resolve(const QString &host)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        return {literal};
    if (host.isEmpty() || isReservedInvalid(host))
        throw Error(SmtpClient::kNullRemoteAddress);

    struct Lookup {
        bool done = false;
        QHostInfo info;
    };
    const auto lookup = std::make_shared<Lookup>();
    const int id = QHostInfo::lookupHost(host, this, [this, lookup](const QHostInfo &info) {
        lookup->info = info;
        lookup->done = true;
        wake();
    });
    if (!waitFor([&] { return lookup->done; }, m_timeouts.connectMs)) {
        QHostInfo::abortHostLookup(id);
        throw Error(SmtpClient::kLookupTimeout);
    }
    if (lookup->info.error() != QHostInfo::NoError || lookup->info.addresses().isEmpty())
        throw Error(SmtpClient::kNullRemoteAddress);
    return lookup->info.addresses();
}

bool QtSmtpConnection::connectTcp(const QList<QHostAddress> &addresses, quint16 port,
                                  QString &error)
{
    for (const QHostAddress &address : addresses) {
        socket()->abort();
        socket()->connectToHost(address, port);
        const bool settled = waitFor(
            [&] {
                const auto state = socket()->state();
                return state == QAbstractSocket::ConnectedState ||
                       state == QAbstractSocket::UnconnectedState;
            },
            m_timeouts.connectMs);
        if (socket()->state() == QAbstractSocket::ConnectedState)
            return true;
        error = settled ? socket()->errorString() : SmtpClient::kConnectTimeout;
        socket()->abort();
    }
    return false;
}

void QtSmtpConnection::connectNow(const QString &host, quint16 port, const QString &userId,
                                  const ConnectionSettings &settings)
{
    using Security = ConnectionSettings::Security;
    Busy busy(this);
    if (m_open)
        throw Error(SmtpClient::kAlreadyConnected);
    if (!mail::isSafeCommandArgument(userId))
        throw Error(SmtpClient::kInvalidUserId);
    // A password never goes out in the clear: refused before anything is sent.
    if (settings.authenticate && settings.security == Security::None)
        throw Error(SmtpClient::kAuthNeedsTls);
    const bool extended = settings.security != Security::None || settings.authenticate;

    const QList<QHostAddress> addresses = resolve(host);
    m_parser.clear();
    m_needReset = false;
    m_awaiting = true; // the greeting
    QString error;
    if (!connectTcp(addresses, port, error)) {
        m_events->onConnectionFailed();
        throw Error(error);
    }
    m_open = true;
    if (settings.security == Security::Tls)
        startTls(host, settings);

    const mail::Reply greeting = readReply(m_timeouts.replyMs);
    if (greeting.code == 220 && extended) {
        openExtendedSession(host, userId, settings);
        if (!m_open)
            throw Error(SmtpClient::kConnectionClosed);
        m_events->onConnected();
        return;
    }
    if (greeting.code == 220) {
        const mail::Reply helo = command("HELO " + userId.toLatin1() + "\r\n");
        if (helo.isPositive()) {
            if (!m_open)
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
        m_parser.clear();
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
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::SecureProtocols);
    if (!settings.extraCaCertificates.isEmpty()) {
        QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
        for (const QByteArray &pem : settings.extraCaCertificates)
            authorities += QSslCertificate::fromData(pem, QSsl::Pem);
        config.setCaCertificates(authorities);
    }
    socket()->setSslConfiguration(config);
    socket()->setPeerVerifyName(host);
    m_sslErrors.clear();
    socket()->startClientEncryption();
    waitFor([this] { return socket()->isEncrypted() || !m_sslErrors.isEmpty() || !m_open; },
            m_timeouts.replyMs);
    if (socket()->isEncrypted() && m_sslErrors.isEmpty())
        return;
    const QString text =
        m_sslErrors.isEmpty() ? SmtpClient::kTlsFailed : certificateProblem(m_sslErrors, host);
    closeConnection();
    throw Error(text);
}

QString certificateProblem(const QList<QSslError> &errors, const QString &host)
{
    const QString prefix = QStringLiteral("Certificado del servidor rechazado: ");
    for (const QSslError &error : errors) {
        switch (error.error()) {
        case QSslError::HostNameMismatch:
            return prefix + QStringLiteral("no es el de \"%1\"").arg(host);
        case QSslError::CertificateExpired:
            return prefix + QStringLiteral("ha caducado");
        case QSslError::CertificateNotYetValid:
            return prefix + QStringLiteral("aún no es válido");
        case QSslError::CertificateRevoked:
            return prefix + QStringLiteral("ha sido revocado");
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return prefix + QStringLiteral("lo firma una autoridad desconocida");
        default:
            break;
        }
    }
    return prefix + (errors.isEmpty() ? QString() : errors.first().errorString());
}

void QtSmtpConnection::authenticate(const mail::Reply &ehlo, const ConnectionSettings &settings)
{
    if (!socket()->isEncrypted()) {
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
    while (m_parser.hasReply()) {
        const mail::Reply stale = m_parser.takeReply();
        if (stale.code == 421)
            refuse(stale);
    }
    if (!m_open)
        throw Error(SmtpClient::kConnectionClosed);
    m_awaiting = true;
    if (socket()->write(line) != line.size()) {
        closeConnection();
        throw Error(SmtpClient::kWriteFailed);
    }
    return readReply(m_timeouts.replyMs);
}

void QtSmtpConnection::waitForQuickReply(int timeoutMs)
{
    // For a moment only this connection is waited on, so a quick server's reply is taken,
    // and the next command sent, before any repaint or other handler runs in between. A
    // slower server gets the full event loop and the windows keep working.
    const std::shared_ptr<bool> alive = m_alive;
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_parser.hasReply() && !m_parser.hasError() && m_open &&
           socket()->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        const bool arrived =
            socket()->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        if (!*alive)
            throw Error(SmtpClient::kDestroyed);
        if (!arrived)
            break;
    }
}

mail::Reply QtSmtpConnection::readReply(int timeoutMs)
{
    waitForQuickReply(std::min(timeoutMs, kQuickReplyMs));
    const bool answered = waitFor(
        [this] { return m_parser.hasReply() || m_parser.hasError() || !m_open; }, timeoutMs);
    m_awaiting = false;
    if (m_parser.hasReply())
        return m_parser.takeReply();
    if (m_parser.hasError()) {
        closeConnection();
        throw Error(SmtpClient::kInvalidReply);
    }
    if (!m_open)
        throw Error(SmtpClient::kConnectionClosed);
    if (!answered) {
        // The dialogue is out of step now: end it.
        closeConnection();
        throw Error(SmtpClient::kReplyTimeout);
    }
    throw Error(SmtpClient::kConnectionClosed);
}

void QtSmtpConnection::refuse(const mail::Reply &reply)
{
    const QString text = mail::shownText(reply.text());
    if (reply.code == 421)
        closeConnection();
    throw Error(text);
}

void QtSmtpConnection::endRefusedSession(const mail::Reply &reply)
{
    const QString text = mail::shownText(reply.text());
    if (reply.code == 421)
        closeConnection();
    else
        quitAndClose();
    throw Error(text);
}

void QtSmtpConnection::resetTransaction()
{
    // Called after a refusal, on the way to throwing it: a failing RSET must not replace that
    // error, and the next send tries again.
    m_needReset = true;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        if (m_open && command("RSET\r\n").isPositive())
            m_needReset = false;
    } catch (const Error &) {
        if (!*alive)
            throw;
    }
}

void QtSmtpConnection::quitAndClose()
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_parser.clear();
        m_awaiting = true;
        socket()->write("QUIT\r\n");
        waitForQuickReply(std::min(m_timeouts.quitMs, kQuickReplyMs));
        waitFor([this] { return m_parser.hasReply() || m_parser.hasError() || !m_open; },
                m_timeouts.quitMs);
        m_awaiting = false;
    }
    closeConnection();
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
    if (!m_open)
        throw Error(SmtpClient::kNotConnected);

    const QByteArray block = mail::dataBlock(mail::renderMessage(
        message, QDateTime::currentDateTime(), mail::newMessageId(message.fromAddress)));

    const std::shared_ptr<bool> alive = m_alive;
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
    m_dataBase = socket()->bytesToWrite() + 3;
    m_dataSent = 0;
    m_inData = true;
    m_awaiting = true;
    if (socket()->write(block) != block.size()) {
        closeConnection();
        throw Error(SmtpClient::kWriteFailed);
    }
    reply = readReply(m_timeouts.replyMs);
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
        throw Error(mail::shownText(reply.text()));
    refuse(reply);
}

void QtSmtpConnection::disconnectNow()
{
    Busy busy(this);
    if (!m_open)
        return;
    quitAndClose();
}

} // namespace

SmtpConnection *newSmtpConnection(SmtpEvents *events)
{
    return new QtSmtpConnection(events);
}

} // namespace pulsara::network
