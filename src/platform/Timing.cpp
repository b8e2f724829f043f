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

void Scale::pause(int nominalMs) const
{
    // Shortened to nothing, as a benchmark does: no wait at all.
    const long length = std::lround(nominalMs * m_factor);
    if (length <= 0)
        return;
    // The loop belongs to this call alone: whatever happens to the windows meanwhile, the
    // timer ends it. A program that is quitting ends it at once.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(int(length));
    loop.exec();
}

} // namespace pulsara::timing
