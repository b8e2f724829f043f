#pragma once

// The one place that sets the program's fixed times: the pauses of a send and the
// intervals of the status-bar rotation and the tray animation. Tests shorten them all
// at once with setScale.
namespace pulsara::timing
{

constexpr int kRotationMs = 5000;
constexpr int kTrayFrameMs = 300;
constexpr int kPauseAfterConnectMs = 500;

// Nominal milliseconds scaled for the current run (at least 1).
int ms(int nominal);
void setScale(double scale);
double scale();

// Blocks the calling (window) thread for the given nominal time, as the fixed pauses
// of a send do: the windows do not respond meanwhile.
void pause(int nominalMs);

} // namespace pulsara::timing
