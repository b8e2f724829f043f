/*
 * Sends each message by the phone route or the mail route according to its recipient, opening that
 * route only when first needed. A route that fails to open, or closes while delivering, closes
 * this one.
 */
#include "envio/RutaPorDestino.h"

#include "core/Operadores.h"

namespace pulsara
{

RutaPorDestino::RutaPorDestino(std::unique_ptr<Ruta> telefono, std::unique_ptr<Ruta> correo)
    : m_telefono(std::move(telefono)), m_correo(std::move(correo))
{
}

Entrega RutaPorDestino::entregar(const TMensaje &mensaje)
{
    if (!m_abierta)
        return {};
    Ruta &ruta = operadores::esPasarelaTelefono(mensaje.destinatario) ? *m_telefono : *m_correo;
    if (!ruta.abierta()) {
        // The route told why it could not open.
        ruta.abrir();
        if (!ruta.abierta()) {
            m_abierta = false;
            m_cortada = &ruta;
            return {};
        }
    }
    Entrega entrega = ruta.entregar(mensaje);
    // The delivery's result is still returned, but no later message goes.
    if (!ruta.abierta()) {
        m_abierta = false;
        m_cortada = &ruta;
    }
    return entrega;
}

void RutaPorDestino::cerrar()
{
    m_abierta = false;
    if (m_telefono->abierta())
        m_telefono->cerrar();
    if (m_correo->abierta())
        m_correo->cerrar();
}

} // namespace pulsara
