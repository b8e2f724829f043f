#include "platform/Timing.h"

#include <QThread>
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
    QThread::msleep(unsigned(ms(nominalMs)));
}

} // namespace pulsara::timing
