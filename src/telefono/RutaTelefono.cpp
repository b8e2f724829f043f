/*
 * Runs the KDE Connect phone as a send route. abrir chooses and checks the phone once through
 * ClienteTelefono, and entregar hands each message to that phone. Each ErrorTelefono becomes one
 * of three results: a notice, a refused delivery with the route still open, or a closed route. The
 * route's own Parada is passed to every client call, so detener also cuts a call that is still
 * waiting for the daemon.
 */
#include "telefono/RutaTelefono.h"

#include "envio/AvisosEnvio.h"
#include "envio/RutaMovil.h"

namespace pulsara
{

const QString RutaTelefono::kEnviando = QStringLiteral("Enviando por el teléfono...");
const QString RutaTelefono::kEntregado = QStringLiteral("Mensaje entregado");
const QString RutaTelefono::kNumeroNoValido =
    QStringLiteral("El número de teléfono no es válido para enviarlo por el teléfono enlazado");
const QString RutaTelefono::kNoAbierta = QStringLiteral("No hay conexión con el teléfono");

RutaTelefono::RutaTelefono(const ClienteTelefono &cliente, Ajustes ajustes, AvisosEnvio &avisos)
    : m_cliente(cliente), m_ajustes(std::move(ajustes)), m_avisos(avisos)
{
}

void RutaTelefono::abrir()
{
    try {
        m_telefono = m_cliente.elegir(m_ajustes.telefono, &m_parada);
        m_abierta = true;
    } catch (const ErrorTelefono &error) {
        m_abierta = false;
        if (error.tipo() != ErrorTelefono::Tipo::Detenido)
            m_avisos.aviso(error.text());
    }
}

Entrega RutaTelefono::entregar(const TMensaje &mensaje)
{
    // A stop is checked before anything else. The route closes and an empty Entrega comes back,
    // the same result a stop during the send gives below.
    if (m_parada.detenida()) {
        m_abierta = false;
        return {};
    }
    if (!m_abierta)
        return {false, kNoAbierta};
    const std::optional<QString> numero = RutaMovil::numeroDe(mensaje.destinatario);
    if (!numero)
        return {false, kNumeroNoValido};
    m_avisos.panel(0, kEnviando);
    try {
        m_cliente.enviar(m_telefono, RutaMovil::numeroCompleto(m_ajustes.prefijo, *numero),
                         mensaje.mensaje, &m_parada);
    } catch (const ErrorTelefono &error) {
        switch (error.tipo()) {
        case ErrorTelefono::Tipo::Rechazado:
            return {false, error.text()};
        case ErrorTelefono::Tipo::Detenido:
            m_abierta = false;
            return {};
        // Any other failure closes the route and keeps its text for textoCorte: no daemon, no
        // answer in time, or the phone gone, out of reach or without SMS.
        default:
            m_abierta = false;
            m_corte = error.text();
            return {false, error.text()};
        }
    }
    m_avisos.panel(0, kEntregado);
    return {true, {}};
}

} // namespace pulsara
