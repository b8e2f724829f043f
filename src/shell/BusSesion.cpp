#include "shell/BusSesion.h"

#include <QDBusConnection>
#include <QThread>

namespace pulsara
{

BusSesion::BusSesion()
{
    // Qt takes the first thread that asks for its thread data as the main one: this one
    // asks before the bus thread does.
    QThread::currentThread();
    m_hilo = std::thread([] { QDBusConnection::sessionBus(); });
}

BusSesion::~BusSesion()
{
    if (m_hilo.joinable())
        m_hilo.join();
}

} // namespace pulsara
