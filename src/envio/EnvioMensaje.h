#pragma once

#include "core/Mensaje.h"

#include <QString>

#include <functional>

namespace pulsara
{

class AvisosEnvio;
class Ruta;

// Sending one message, without any window: open the route, hand the message over, record it
// in the send log when it was taken, close the route. What happens on the way is told through
// the notices; the window only shows them. The store's batch hands its messages over and
// records them through the same steps.
class EnvioMensaje
{
public:
    // The answer to a send asked for while another runs.
    static inline const QString kEnvioEnCurso =
        QStringLiteral("Ya hay un envío en curso: espera a que termine.");

    // The notices, and the send log "mensajes.log" a message taken is recorded in.
    EnvioMensaje(AvisosEnvio &avisos, QString registro);

    // Sends the message by the route; true when the route took it. alAceptar runs as soon as
    // the route took it, before the log line. A failure to record it (an I/O error) reaches
    // the caller once the route is closed and the tray icon still.
    bool enviar(Ruta &ruta, const TMensaje &mensaje, const std::function<void()> &alAceptar = {});
    // Hands a message over the open route and tells what the route has to say of it; true
    // when it was taken.
    bool entregar(Ruta &ruta, const TMensaje &mensaje);
    // Records a message the route took in the send log.
    void grabar_log(const TMensaje &mensaje);

private:
    AvisosEnvio &m_avisos;
    QString m_registro;
};

} // namespace pulsara
