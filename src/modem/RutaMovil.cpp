/*
 * Adapts RutaModem to the Ruta interface used by the send. Panel texts from the modem route reach
 * AvisosEnvio's panel 0, and a failure to open becomes a notice. When a failed message leaves the
 * route closed, the failure's text is kept for textoCorte.
 */
#include "modem/RutaMovil.h"

#include "envio/AvisosEnvio.h"

namespace pulsara
{

RutaMovil::RutaMovil(const ClienteModem &cliente, archivo_modem::Ajustes ajustes,
                     AvisosEnvio &avisos)
    : m_modem(cliente, std::move(ajustes)), m_avisos(avisos)
{
    // With m_modem as context, the connection ends together with it.
    QObject::connect(&m_modem, &RutaModem::estado, &m_modem,
                     [this](const QString &texto) { m_avisos.panel(0, texto); });
}

void RutaMovil::abrir()
{
    const RutaModem::Entrega entrega = m_modem.abrir();
    // A stop has empty text, so it ends without a notice.
    if (!entrega.ok() && !entrega.texto.isEmpty())
        m_avisos.aviso(entrega.texto);
}

Entrega RutaMovil::entregar(const TMensaje &mensaje)
{
    const std::optional<QString> numero = RutaModem::numeroDe(mensaje.destinatario);
    // A recipient with no digits is refused on its own; the route stays open.
    if (!numero)
        return {false, RutaModem::kNumeroNoValido};
    const RutaModem::Entrega entrega = m_modem.entregar(*numero, mensaje.mensaje);
    if (entrega.ok())
        return {true, {}};
    // Only a failure that closed the route replaces the default cut text, so textoCorte gives the
    // modem's own reason followed by a period.
    if (!m_modem.abierta() && !entrega.texto.isEmpty())
        m_corte = entrega.texto;
    return {false, entrega.texto};
}

} // namespace pulsara
