#pragma once

#include "core/Parada.h"
#include "platform/Error.h"

#include <QList>
#include <QObject>
#include <QString>

// A client of ModemManager, the system service that drives mobile modems, over its D-Bus API
// (org.freedesktop.ModemManager1) on the system bus: the bus that DBUS_SYSTEM_BUS_ADDRESS
// names, or the machine's own. It lists the modems and sends one SMS through one of them.
// Nothing reaches the bus before the first call. Every call and every wait is bounded, and
// waits in a local event loop, so the windows keep working meanwhile.
namespace pulsara
{

// What the modem list shows of a modem's state.
enum class EstadoModem { SinSim, BloqueadoPin, SinCobertura, Listo };
// "Sin SIM", "Bloqueado por PIN", "Sin cobertura", "Listo".
QString textoEstado(EstadoModem estado);

struct Modem {
    QString ruta;          // the object's path on the bus
    QString identificador; // ModemManager's device identifier, kept in "modem.ini"
    QString fabricante;
    QString modelo;
    QString operador; // the network's name, empty when not registered
    int senal = 0;    // signal quality, 0 to 100
    EstadoModem estado = EstadoModem::SinCobertura;
    bool mensajeria = false; // the modem can send SMS
};

// A failure of the modem, with the text the user is shown.
class ErrorModem : public Error
{
public:
    enum class Tipo {
        SinServicio,   // ModemManager is not on the bus, or the bus is not there
        SinModem,      // no modem at all
        NoEncontrado,  // the chosen modem is not there
        SinSim,        // no SIM card
        Bloqueado,     // the SIM waits for its PIN
        SinCobertura,  // not registered on a network
        SinMensajeria, // the modem cannot send SMS
        Rechazado,     // the modem refused this message; it may take the next
        Desaparecido,  // the modem or the service went away during the send
        SinRespuesta,  // no answer in time
        Detenido,      // the user stopped the send: nothing to tell him
    };
    ErrorModem(Tipo tipo, const QString &texto) : Error(texto), m_tipo(tipo) {}
    Tipo tipo() const { return m_tipo; }

private:
    Tipo m_tipo;
};

class ClienteModem
{
public:
    // The service's well-known name and its object manager's path.
    static const QString kServicio;
    static const QString kRaiz;

    static const QString kSinServicio;
    static const QString kSinModem;
    static const QString kNoEncontrado;
    static const QString kSinSim;
    static const QString kBloqueado;
    static const QString kSinCobertura;
    static const QString kSinMensajeria;
    static const QString kRechazado; // %1: the modem's reason
    static const QString kNoEnviado; // the message fell back to stored, with no reason
    static const QString kDesaparecido;
    static const QString kSinRespuesta;
    static const QString kDetenido;

    struct Tiempos {
        int llamadaMs = 15000; // an ordinary call (listing, creating, deleting)
        int envioMs = 120000;  // from Send until the message is sent
        int sondeoMs = 1000;   // the message's state is read again at least this often
        int paradaMs = 300;    // after a stop, the wait to delete the message from the modem
    };

    ClienteModem();
    explicit ClienteModem(Tiempos tiempos);

    // Each call below that is given a stop throws ErrorModem (Detenido) once it is stopped.

    // The modems ModemManager knows of, in the order of their paths. Throws ErrorModem
    // (SinServicio, SinRespuesta).
    QList<Modem> modems(const Parada *parada = nullptr) const;
    // The modem with the given device identifier (the first one when the identifier is
    // empty), checked to be able to send now. Throws ErrorModem with the reason it cannot.
    Modem elegir(const QString &identificador, const Parada *parada = nullptr) const;
    // Sends one SMS through the modem: creates it with the number and the text as given,
    // sends it, waits until ModemManager says it is sent, then deletes it from the modem.
    // Throws ErrorModem (Rechazado, Desaparecido, SinRespuesta, SinServicio). A message
    // stopped once the modem holds it is deleted from the modem, waiting no longer than
    // Tiempos::paradaMs for that.
    void enviar(const Modem &modem, const QString &numero, const QString &texto,
                const Parada *parada = nullptr) const;

    // The state shown for ModemManager's modem state (MMModemState), the reason of a failed
    // state (MMModemStateFailedReason) and the SIM's path ("/" for none; empty when unknown).
    static EstadoModem estadoDe(int estado, uint motivoFallo, const QString &sim);

private:
    Tiempos m_tiempos;
};

} // namespace pulsara
