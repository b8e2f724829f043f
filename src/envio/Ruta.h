#pragma once

#include "core/Mensaje.h"

#include <QString>
#include <optional>

namespace pulsara
{

// What became of a message handed to a route.
struct Entrega {
    Entrega() = default;
    Entrega(bool aceptada_, QString texto_, std::optional<bool> puedeHaberLlegado_ = {})
        : aceptada(aceptada_), texto(std::move(texto_)), puedeHaberLlegado(puedeHaberLlegado_)
    {
    }

    bool aceptada = false;
    // What the user is told in a notice: why a message was refused, or that one went, where
    // the route has such a text; empty when there is nothing to tell (or it was told already).
    QString texto;
    // For a message not taken: whether it may have arrived all the same (the whole message
    // went and no answer came). A route that cannot tell leaves it unset, and a message whose
    // connection went while it had it counts as one that may have arrived.
    std::optional<bool> puedeHaberLlegado;
};

// One way of delivering a message: today the user's mail server and the AmenaPolis web form.
// The single send and the store's batch drive it the same way: open, hand over message after
// message, close. Routes are made by FabricaRutas, the one place a new one is added.
class Ruta
{
public:
    virtual ~Ruta() = default;

    // Opens the way (connects, for the mail server). A failure is told to the user through
    // the send's notices and leaves the route closed.
    virtual void abrir() = 0;
    virtual bool abierta() const = 0;
    // Hands one message over the open route.
    virtual Entrega entregar(const TMensaje &mensaje) = 0;
    // Closes the route; nothing on a closed one. A failure throws pulsara::Error.
    virtual void cerrar() = 0;
    // Stops at once what the route is waiting for (the user stopped the send, or is quitting):
    // the route is closed afterwards, and the message in hand counts as not taken, with
    // nothing more to tell. A route that cannot be cut short finishes its step.
    virtual void detener() {}
    // A message that goes this way is recorded in the send log, the tray icon moves while it
    // goes and the status bar tells how it went. The web form only tells its notice.
    virtual bool llevaRegistro() const { return true; }
    // What panel 0 ends a single send with when the route took the message.
    virtual QString textoEnviado() const { return QStringLiteral("Mensaje enviado"); }
    // What the user is told when the route went in the middle of a batch.
    virtual QString textoCorte() const { return QStringLiteral("Se ha cortado la conexión."); }
};

} // namespace pulsara
