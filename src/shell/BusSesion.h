#pragma once

#include <optional>
#include <string>
#include <thread>

// Reaches the session bus on a thread of its own while the application and its windows are
// made. The first control made wakes the accessibility bridge, which waits for the session
// bus; where no desktop session gives its address, the bus library has dbus-launch start or
// look up a bus kept on the X display, a process started from this one, which costs about
// as long as making the whole main window. A bus already kept there is looked up here
// instead, through the application's own connection to the display; begun before the
// window is made, the connection is ready when the bridge asks.
struct xcb_connection_t;

namespace pulsara
{

namespace bus_sesion
{

// The address of the session bus that dbus-launch keeps for a user and machine on an X
// display: the "_DBUS_SESSION_BUS_ADDRESS" text of the window that owns the selection
// "_DBUS_SESSION_BUS_SELECTION_<user>_<machine id>". Nothing when the display cannot be
// reached, no bus is kept there, or what is kept is not a plain address.
std::optional<std::string> direccionEnPantalla(const char *pantalla, const std::string &usuario,
                                               const std::string &maquina);

// The bus the library would have dbus-launch look up on the X display: asked only where the
// library would ask it (no address in the environment, no bus in the user's runtime folder,
// an X display), and looked up without starting a process.
// Through the given connection to the display, or one of its own when there is none.
std::optional<std::string> direccionAutolanzada(xcb_connection_t *conexion = nullptr);

// The same as direccionEnPantalla, through a connection already open.
std::optional<std::string> direccionEnConexion(xcb_connection_t *conexion,
                                               const std::string &usuario,
                                               const std::string &maquina);

} // namespace bus_sesion

class BusSesion
{
public:
    // Made in the program's main thread, right after the application.
    BusSesion();
    // Waits for the thread, which ends as soon as the connection is made or refused.
    ~BusSesion();

    BusSesion(const BusSesion &) = delete;
    BusSesion &operator=(const BusSesion &) = delete;

private:
    std::thread m_hilo;
};

} // namespace pulsara
