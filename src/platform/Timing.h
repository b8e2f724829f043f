#pragma once

// The one place that sets the program's fixed times: the pauses of a send and the
// intervals of the status-bar rotation and the tray animation. They go at a Scale the
// program is built with: 1 is the program's own; a test or a benchmark shortens them all at
// once.
class QEventLoop;

namespace pulsara::timing
{

// Ends, from within the loop a pause waits in (a command the user gave meanwhile), the pause
// it is handed to, and every later one at once.
class Interrupt
{
public:
    void interrupt();
    bool interrupted() const { return m_interrupted; }

private:
    friend class Scale;
    bool m_interrupted = false;
    QEventLoop *m_loop = nullptr;
};

constexpr int kRotationMs = 5000;
constexpr int kTrayFrameMs = 300;
constexpr int kPauseAfterConnectMs = 500;
constexpr int kPauseAfterBatchMs = 3000;

class Scale
{
public:
    constexpr explicit Scale(double factor = 1.0) : m_factor(factor) {}

    double factor() const { return m_factor; }
    // Nominal milliseconds at this scale (at least 1).
    int ms(int nominal) const;
    // Waits the given nominal time in a local event loop, as the fixed pauses of a send do:
    // the windows keep painting and answering meanwhile, so a command (a close request
    // included) may run during the pause. At the scale 0 there is no wait; an interrupted
    // pause ends at once.
    void pause(int nominalMs, Interrupt *interrupt = nullptr) const;

private:
    double m_factor;
};

} // namespace pulsara::timing
