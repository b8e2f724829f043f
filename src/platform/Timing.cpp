#include "platform/Timing.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace pulsara::timing
{

namespace
{
double g_scale = 1.0;
}

int ms(int nominal)
{
    return std::max(1, int(std::lround(nominal * g_scale)));
}

void setScale(double scale)
{
    g_scale = scale;
}

double scale()
{
    return g_scale;
}

void pause(int nominalMs)
{
    // Shortened to nothing, as a benchmark does: no wait at all.
    const long length = std::lround(nominalMs * g_scale);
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
