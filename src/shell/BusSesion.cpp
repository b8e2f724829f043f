#include "shell/BusSesion.h"

#include <QDBusConnection>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pulsara
{

namespace bus_sesion
{

namespace
{

template <typename T> using Respuesta = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Respuesta<T> respuesta(T *r)
{
    return Respuesta<T>(r, &std::free);
}

xcb_atom_t atomo(xcb_connection_t *c, xcb_intern_atom_cookie_t pedido)
{
    const auto r = respuesta(xcb_intern_atom_reply(c, pedido, nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// An address is printable ASCII without blanks: its values are escaped with '%'.
bool direccionValida(const std::string &d)
{
    if (d.empty())
        return false;
    for (const char ch : d)
        if (static_cast<unsigned char>(ch) <= 0x20 || static_cast<unsigned char>(ch) >= 0x7f)
            return false;
    return true;
}

// The machine's id as the bus library reads it: its own file first, then the system's.
std::string idMaquina()
{
    for (const char *ruta : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        const int fd = open(ruta, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char id[33];
        const ssize_t n = read(fd, id, sizeof id);
        close(fd);
        const std::string texto(id, size_t(std::max<ssize_t>(n, 0)));
        if (texto.size() >= 32 && texto.find_first_not_of("0123456789abcdef") >= 32 &&
            (texto.size() == 32 || texto[32] == '\n'))
            return texto.substr(0, 32);
    }
    return {};
}

std::string nombreUsuario()
{
    long tam = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size_t(tam > 0 ? tam : 16384));
    passwd pw{};
    passwd *res = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) != 0 || !res || !res->pw_name)
        return {};
    return res->pw_name;
}

// The bus the user's session manager keeps in the runtime folder, which the library takes
// before asking the display.
bool busEnCarpetaDeUsuario()
{
    const QByteArray carpeta = qgetenv("XDG_RUNTIME_DIR");
    if (carpeta.isEmpty())
        return false;
    struct stat st;
    const std::string ruta = carpeta.toStdString() + "/bus";
    return stat(ruta.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid();
}

} // namespace

std::optional<std::string> direccionEnPantalla(const char *pantalla, const std::string &usuario,
                                               const std::string &maquina)
{
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(
        xcb_connect(pantalla, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return std::nullopt;
    return direccionEnConexion(c.get(), usuario, maquina);
}

std::optional<std::string> direccionEnConexion(xcb_connection_t *conexion,
                                               const std::string &usuario,
                                               const std::string &maquina)
{
    // Atoms that do not exist yet mean no bus was ever kept there: none are made.
    const std::string nombreSeleccion = "_DBUS_SESSION_BUS_SELECTION_" + usuario + "_" + maquina;
    static const char kNombreDireccion[] = "_DBUS_SESSION_BUS_ADDRESS";
    const auto pedidoSeleccion =
        xcb_intern_atom(conexion, 1, uint16_t(nombreSeleccion.size()), nombreSeleccion.data());
    const auto pedidoDireccion =
        xcb_intern_atom(conexion, 1, uint16_t(sizeof kNombreDireccion - 1), kNombreDireccion);
    const xcb_atom_t seleccion = atomo(conexion, pedidoSeleccion);
    const xcb_atom_t direccion = atomo(conexion, pedidoDireccion);
    if (seleccion == XCB_ATOM_NONE || direccion == XCB_ATOM_NONE)
        return std::nullopt;

    const auto dueno = respuesta(xcb_get_selection_owner_reply(
        conexion, xcb_get_selection_owner(conexion, seleccion), nullptr));
    if (!dueno || dueno->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // dbus-launch reads at most 1024 units of 4 bytes, and only the whole text.
    const auto prop = respuesta(xcb_get_property_reply(
        conexion, xcb_get_property(conexion, 0, dueno->owner, direccion, XCB_ATOM_STRING, 0, 1024),
        nullptr));
    if (!prop || prop->type != XCB_ATOM_STRING || prop->format != 8 || prop->bytes_after != 0)
        return std::nullopt;
    const int largo = xcb_get_property_value_length(prop.get());
    const auto *texto = static_cast<const char *>(xcb_get_property_value(prop.get()));
    // Read as a C string, as dbus-launch reads it.
    std::string resultado(texto, size_t(std::max(largo, 0)));
    resultado.resize(std::strlen(resultado.c_str()));
    if (!direccionValida(resultado))
        return std::nullopt;
    return resultado;
}

std::optional<std::string> direccionAutolanzada(xcb_connection_t *conexion)
{
    // Read through Qt, which guards the environment against the application changing it.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") || busEnCarpetaDeUsuario())
        return std::nullopt;
    const QByteArray pantalla = qgetenv("DISPLAY");
    if (pantalla.isEmpty())
        return std::nullopt;
    const std::string maquina = idMaquina();
    const std::string usuario = nombreUsuario();
    if (maquina.empty() || usuario.empty())
        return std::nullopt;
    return conexion ? direccionEnConexion(conexion, usuario, maquina)
                    : direccionEnPantalla(pantalla.constData(), usuario, maquina);
}

} // namespace bus_sesion

BusSesion::BusSesion()
{
    // The display is asked through the application's own connection where there is one: a
    // second connection of this process, opened at the moment the application opens its
    // own, can have one of them refused, and then the program does not start.
    xcb_connection_t *conexion = nullptr;
    // A core application without windows has no display of its own.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>())
            conexion = x11->connection();
    }
    std::optional<std::string> direccion = bus_sesion::direccionAutolanzada(conexion);
    m_hilo = std::thread([direccion = std::move(direccion)] {
        // The bus kept on the display is connected under the name Qt gives its session bus,
        // which then takes that connection instead of running dbus-launch. Were the name
        // another in some Qt, the session bus would only be found the slower way.
        static const QString kNombre = QStringLiteral("qt_default_session_bus");
        if (direccion) {
            if (!QDBusConnection::connectToBus(QString::fromStdString(*direccion), kNombre)
                     .isConnected())
                QDBusConnection::disconnectFromBus(kNombre);
        }
        QDBusConnection::sessionBus();
    });
}

BusSesion::~BusSesion()
{
    if (m_hilo.joinable())
        m_hilo.join();
}

} // namespace pulsara
