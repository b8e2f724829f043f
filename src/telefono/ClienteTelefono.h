#pragma once

#include "core/Parada.h"
#include "platform/Error.h"

#include <QList>
#include <QString>

// A client of KDE Connect's daemon (org.kde.kdeconnect), which links the desktop with the
// user's phones, over its D-Bus API on the session bus. It lists the paired phones and hands
// one SMS to one of them; the phone sends it. KDE Connect says nothing once the phone has the
// message: a message counts as sent when the daemon took it for the phone.
// The daemon is never started by these calls: one that is not running is told as such. Every
// call is bounded, and waits in a local event loop, so the windows keep working meanwhile.
namespace pulsara
{

// A paired device as KDE Connect tells of it.
struct Telefono {
    QString id;              // KDE Connect's device id: the choice is kept by it
    QString nombre;          // as the phone calls itself, on one line
    bool alcanzable = false; // connected to the desktop now
    // Its SMS plugin is loaded; KDE Connect loads a device's plugins only while it is
    // connected, so for one out of reach this says nothing.
    bool sms = false;
};

// A failure of KDE Connect or of the phone, with the text the user is shown.
class ErrorTelefono : public Error
{
public:
    enum class Tipo {
        SinServicio,  // the daemon is not on the session bus, or there is no session bus
        SinTelefono,  // no paired phone
        NoEncontrado, // the chosen phone is not paired any more
        NoAlcanzable, // the phone is not connected to the desktop now
        SinSms,       // the phone's SMS plugin is off (on the desktop or on the phone)
        Rechazado,    // the daemon refused this message
        SinRespuesta, // no answer in time
        Detenido,     // the user stopped the send: nothing to tell him
    };
    ErrorTelefono(Tipo tipo, const QString &texto) : Error(texto), m_tipo(tipo) {}
    Tipo tipo() const { return m_tipo; }

private:
    Tipo m_tipo;
};

class ClienteTelefono
{
public:
    // The daemon's well-known name, and the name of its SMS plugin.
    static const QString kServicio;
    static const QString kPluginSms;

    static const QString kSinServicio; // "KDE Connect no está en marcha"
    static const QString kSinTelefono;
    static const QString kNoEncontrado;
    static const QString kNoAlcanzable; // %1: the phone's name
    static const QString kSinSms;       // %1: the phone's name
    static const QString kRechazado;    // %1: the daemon's reason, on one line
    static const QString kSinRespuesta;
    static const QString kDetenido;

    struct Tiempos {
        // Everything one of the calls below asks of the daemon, together.
        int llamadaMs = 10000;
    };

    ClienteTelefono() = default;
    explicit ClienteTelefono(Tiempos tiempos) : m_tiempos(tiempos) {}

    // Each call below that is given a stop throws ErrorTelefono (Detenido) once it is stopped.

    // The paired devices that can send SMS: those whose SMS plugin is loaded, and those out
    // of reach that may be phones (not a computer or a television), in the daemon's order.
    // Throws ErrorTelefono (SinServicio, SinRespuesta).
    QList<Telefono> telefonos(const Parada *parada = nullptr) const;
    // The paired device with the given id (an empty id: the first one connected with its SMS
    // plugin, or else the first that may be a phone), checked to be able to send now. Throws
    // ErrorTelefono with the reason it cannot.
    Telefono elegir(const QString &id, const Parada *parada = nullptr) const;
    // Hands one SMS to the phone for the number and the text as given, from the phone's
    // default SIM. Throws ErrorTelefono (Rechazado, NoAlcanzable, SinServicio, SinRespuesta).
    void enviar(const Telefono &telefono, const QString &numero, const QString &texto,
                const Parada *parada = nullptr) const;

    // An id the daemon may have given: letters, digits and "_", what a part of a D-Bus object
    // path may hold, and at most 128 of them. Any other text never reaches the bus.
    static bool idValido(const QString &id);

private:
    Tiempos m_tiempos;
};

} // namespace pulsara
