// The transport under the SMTP exchange: Qt's TCP and TLS socket, the waits and the replies.

#include "platform/SmtpTransport.h"

#include "platform/CertificateProblem.h"
#include "platform/Error.h"
#include "platform/SmtpClient.h"

#include <QDeadlineTimer>
#include <QEventLoop>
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

} // namespace

SmtpTransport::SmtpTransport(SmtpTransportEvents *events)
    : m_events(events), m_alive(std::make_shared<bool>(true))
{
}

SmtpTransport::~SmtpTransport()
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
QSslSocket *SmtpTransport::socket()
{
    if (m_socket)
        return m_socket;
    m_socket = new QSslSocket(this);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // What the server sends waits in a bounded buffer until it is read.
    m_socket->setReadBufferSize(64 * 1024);
    connect(m_socket, &QTcpSocket::readyRead, this, &SmtpTransport::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &SmtpTransport::onSocketDisconnected);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { m_events->onBytesWritten(); });
    connect(m_socket, &QTcpSocket::connected, this, &SmtpTransport::wake);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SmtpTransport::wake);
    connect(m_socket, &QSslSocket::encrypted, this, &SmtpTransport::wake);
    // The errors are kept for the notice and never ignored: the handshake then fails.
    connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        m_sslErrors = errors;
        wake();
    });
    return m_socket;
}

template <typename Done> bool SmtpTransport::waitFor(Done done, int timeoutMs)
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

void SmtpTransport::wake()
{
    if (m_loop)
        m_loop->quit();
}

void SmtpTransport::readArrived()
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

void SmtpTransport::onReadyRead()
{
    readArrived();
    wake();
}

void SmtpTransport::onSocketDisconnected()
{
    // The last words of a server that closes on its own may still wait in the buffer.
    if (socket()->isOpen())
        readArrived();
    wake();
    markClosed();
}

void SmtpTransport::markClosed()
{
    if (!m_open)
        return;
    m_open = false;
    m_events->onTransportClosed();
}

void SmtpTransport::close()
{
    if (m_socket)
        m_socket->abort();
    m_parser.clear();
    m_awaiting = false;
    markClosed();
}

bool SmtpTransport::isEncrypted() const
{
    return m_socket && m_socket->isEncrypted();
}

bool SmtpTransport::socketConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool SmtpTransport::write(const QByteArray &bytes)
{
    return socket()->write(bytes) == bytes.size();
}

qint64 SmtpTransport::bytesToWrite() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

QList<QHostAddress> SmtpTransport::resolve(const QString &host)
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

bool SmtpTransport::connectTcp(const QList<QHostAddress> &addresses, quint16 port, QString &error)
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
        if (socket()->state() == QAbstractSocket::ConnectedState) {
            m_open = true;
            return true;
        }
        error = settled ? socket()->errorString() : SmtpClient::kConnectTimeout;
        socket()->abort();
    }
    return false;
}

void SmtpTransport::startTls(const QString &host, const QList<QByteArray> &extraCaCertificates)
{
    socket()->setSslConfiguration(verifyingConfiguration(extraCaCertificates));
    socket()->setPeerVerifyName(host);
    m_sslErrors.clear();
    socket()->startClientEncryption();
    waitFor([this] { return socket()->isEncrypted() || !m_sslErrors.isEmpty() || !m_open; },
            m_timeouts.replyMs);
    if (socket()->isEncrypted() && m_sslErrors.isEmpty())
        return;
    const QString text =
        m_sslErrors.isEmpty() ? SmtpClient::kTlsFailed : certificateProblem(m_sslErrors, host);
    close();
    throw Error(text);
}

void SmtpTransport::waitForQuickReply(int timeoutMs)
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

void SmtpTransport::awaitReply(int timeoutMs)
{
    waitForQuickReply(std::min(timeoutMs, kQuickReplyMs));
    waitFor([this] { return m_parser.hasReply() || m_parser.hasError() || !m_open; }, timeoutMs);
    m_awaiting = false;
}

mail::Reply SmtpTransport::readReply(int timeoutMs)
{
    waitForQuickReply(std::min(timeoutMs, kQuickReplyMs));
    const bool answered = waitFor(
        [this] { return m_parser.hasReply() || m_parser.hasError() || !m_open; }, timeoutMs);
    m_awaiting = false;
    if (m_parser.hasReply())
        return m_parser.takeReply();
    if (m_parser.hasError()) {
        close();
        throw Error(SmtpClient::kInvalidReply);
    }
    if (!m_open)
        throw Error(SmtpClient::kConnectionClosed);
    if (!answered) {
        // The dialogue is out of step now: end it.
        close();
        throw Error(SmtpClient::kReplyTimeout);
    }
    throw Error(SmtpClient::kConnectionClosed);
}

} // namespace pulsara::network
