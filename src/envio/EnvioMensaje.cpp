/*
 * Sends one message over a route and, for routes that keep a log, records it and drives the tray
 * animation and status bar around the send. enviar opens the route and calls entregar, which
 * passes the route's notice text on, then grabar_log, which writes the message with the current
 * time to the log file given at construction.
 */
#include "envio/EnvioMensaje.h"

#include "core/RegistroEnvios.h"
#include "envio/AvisosEnvio.h"
#include "envio/Ruta.h"

namespace pulsara
{

EnvioMensaje::EnvioMensaje(AvisosEnvio &avisos, QString registro)
    : m_avisos(avisos), m_registro(std::move(registro))
{
}

bool EnvioMensaje::entregar(Ruta &ruta, const TMensaje &mensaje)
{
    const Entrega entrega = ruta.entregar(mensaje);
    if (!entrega.texto.isEmpty())
        m_avisos.aviso(entrega.texto);
    return entrega.aceptada;
}

void EnvioMensaje::grabar_log(const TMensaje &mensaje)
{
    registro::grabar(m_registro, mensaje, QDateTime::currentDateTime());
}

bool EnvioMensaje::enviar(Ruta &ruta, const TMensaje &mensaje,
                          const std::function<void()> &alAceptar)
{
    ruta.abrir();
    if (!ruta.abierta())
        return false;
    // A route without a log gets no animation, log line or panel text: only the route's own notice
    // from entregar.
    if (!ruta.llevaRegistro()) {
        const bool aceptado = entregar(ruta, mensaje);
        if (aceptado && alAceptar)
            alAceptar();
        ruta.cerrar();
        return aceptado;
    }
    m_avisos.animar(true);
    bool enviado = false;
    try {
        enviado = entregar(ruta, mensaje);
        // Only a message the route took is recorded as sent.
        if (enviado) {
            if (alAceptar)
                alAceptar();
            grabar_log(mensaje);
        }
    } catch (...) {
        // The log failed: still close the route and stop the animation before the error
        // is shown.
        try {
            ruta.cerrar();
        } catch (...) {
        }
        m_avisos.animar(false);
        throw;
    }
    // Closing is guarded on its own so that a close failure still stops the animation before it
    // reaches the caller; the panel is then left as it was.
    try {
        ruta.cerrar();
    } catch (...) {
        m_avisos.animar(false);
        throw;
    }
    m_avisos.panel(0, enviado ? ruta.textoEnviado() : QStringLiteral("Mensaje no enviado"));
    m_avisos.animar(false);
    return enviado;
}

} // namespace pulsara
