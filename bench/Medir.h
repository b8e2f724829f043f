#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

// The best of a few runs of a step, in milliseconds; what it needs before each run is made
// outside the time.
inline double medir(const std::function<void()> &preparar, const std::function<void()> &medido,
                    int veces = 5)
{
    double mejor = 1e300;
    for (int i = 0; i < veces; ++i) {
        preparar();
        QElapsedTimer t;
        t.start();
        medido();
        mejor = std::min(mejor, t.nsecsElapsed() / 1e6);
    }
    return mejor;
}
