#pragma once

#include <thread>

// Reaches the session bus on a thread of its own while the application and its windows are
// made. The first control made wakes the accessibility bridge, which waits for the session
// bus; where no desktop session runs one, the bus library first starts or looks up a bus
// through another process, which costs about as long as making the whole main window.
// Begun before the application, the connection is ready, or nearly, when the bridge asks.
namespace pulsara
{

class BusSesion
{
public:
    // Made in the program's main thread, before the application.
    BusSesion();
    // Waits for the thread, which ends as soon as the connection is made or refused.
    ~BusSesion();

    BusSesion(const BusSesion &) = delete;
    BusSesion &operator=(const BusSesion &) = delete;

private:
    std::thread m_hilo;
};

} // namespace pulsara
