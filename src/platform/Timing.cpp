#include "platform/Timing.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace pulsara::timing
{

int Scale::ms(int nominal) const
{
    return std::max(1, int(std::lround(nominal * m_factor)));
}

void Interrupt::interrupt()
{
    m_interrupted = true;
    if (m_loop)
        m_loop->quit();
}

void Scale::pause(int nominalMs, Interrupt *interrupt) const
{
    // Shortened to nothing, as a benchmark does: no wait at all.
    const long length = std::lround(nominalMs * m_factor);
    if (length <= 0 || (interrupt && interrupt->interrupted()))
        return;
    // The loop belongs to this call alone: whatever happens to the windows meanwhile, the
    // timer ends it. A program that is quitting ends it at once.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(int(length));
    if (interrupt)
        interrupt->m_loop = &loop;
    loop.exec();
    if (interrupt)
        interrupt->m_loop = nullptr;
}

} // namespace pulsara::timing
