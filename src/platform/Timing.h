#pragma once

// The one place that sets the program's fixed times: the pauses of a send and the
// intervals of the status-bar rotation and the tray animation. Tests shorten them all
// at once with setScale.
namespace pulsara::timing
{

constexpr int kRotationMs = 5000;
constexpr int kTrayFrameMs = 300;
constexpr int kPauseAfterConnectMs = 500;
constexpr int kPauseAfterBatchMs = 3000;

// Nominal milliseconds scaled for the current run (at least 1).
int ms(int nominal);
void setScale(double scale);
double scale();

// Waits the given nominal time in a local event loop, as the fixed pauses of a send do:
// the windows keep painting and answering meanwhile, so a command (a close request
// included) may run during the pause. With the scale at 0 there is no wait.
void pause(int nominalMs);

} // namespace pulsara::timing
