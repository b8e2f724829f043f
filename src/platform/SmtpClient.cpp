#include "platform/SmtpClient.h"

namespace pulsara
{

SmtpClient::SmtpClient(const Timeouts &timeouts, QObject *parent)
    : QObject(parent), m_timeouts(timeouts)
{
}

SmtpClient::SmtpClient(ConnectionMaker maker, const Timeouts &timeouts, QObject *parent)
    : QObject(parent), m_maker(std::move(maker)), m_timeouts(timeouts)
{
}

// Deleting the connection ends an operation that waits, which then throws kDestroyed.
SmtpClient::~SmtpClient() = default;

network::SmtpConnection &SmtpClient::connection()
{
    if (!m_connection) {
        if (m_maker)
            m_connection = m_maker(*this);
        else
            m_connection.reset(network::module().newSmtpConnection(this));
        m_connection->setTimeouts(m_timeouts);
    }
    return *m_connection;
}

void SmtpClient::connectToHost(const QString &host, quint16 port, const QString &userId)
{
    connectToHost(host, port, userId, ConnectionSettings());
}

// Each operation may end with this client deleted: after it, nothing of the object is
// touched, only the error text on the stack.
void SmtpClient::connectToHost(const QString &host, quint16 port, const QString &userId,
                               const ConnectionSettings &settings)
{
    QString error;
    if (!connection().connectToHost(host, port, userId, settings, error))
        throw Error(error);
}

void SmtpClient::send(const PostMessage &message)
{
    m_dataEnd = false;
    m_answered = false;
    QString error;
    if (!connection().send(message, error))
        throw Error(error);
}

void SmtpClient::disconnectFromHost()
{
    QString error;
    if (m_connection && !m_connection->disconnectFromHost(error))
        throw Error(error);
}

void SmtpClient::abort()
{
    // The connection's socket is aborted as it goes, and the operation waiting on it wakes
    // to find it gone.
    m_connection.reset();
}

} // namespace pulsara
