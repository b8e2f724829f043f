/*
 * Sends each message as an SMS through ModemManager: abrir picks the modem once, entregar sends
 * each message to it with the prefix added, and the shared Parada lets detener cut either step
 * short. m_abierta carries whether later messages may go, and m_corte holds the modem's last words
 * from when the route closed, for textoCorte.
 */
#include "envio/RutaMovil.h"

#include "core/Operadores.h"
#include "envio/AvisosEnvio.h"

namespace pulsara
{

const QString RutaMovil::kConectando = QStringLiteral("Conectando con el módem...");
const QString RutaMovil::kEnviando = QStringLiteral("Enviando por el módem...");
const QString RutaMovil::kEntregado = QStringLiteral("Mensaje entregado a la red");
const QString RutaMovil::kNoAbierta = QStringLiteral("No hay conexión con el módem");
const QString RutaMovil::kNumeroNoValido =
    QStringLiteral("El número de teléfono no es válido para el módem");

RutaMovil::RutaMovil(const ClienteModem &cliente, archivo_modem::Ajustes ajustes,
                     AvisosEnvio &avisos)
    : m_cliente(cliente), m_ajustes(std::move(ajustes)), m_avisos(avisos)
{
}

QString RutaMovil::numeroCompleto(const QString &prefijo, const QString &numero)
{
    return prefijo + numero;
}

std::optional<QString> RutaMovil::numeroDe(const QString &destinatario)
{
    // "a600000000@gateway" gives "600000000"; a recipient without '@' is taken whole, and only one
    // leading 'a' or 'A' is dropped.
    QString numero = destinatario.section(QLatin1Char('@'), 0, 0);
    if (numero.startsWith(QLatin1Char('a')) || numero.startsWith(QLatin1Char('A')))
        numero.remove(0, 1);
    if (!operadores::soloCifras(numero))
        return std::nullopt;
    return numero;
}

Entrega RutaMovil::fallo(const ErrorModem &error)
{
    if (error.tipo() == ErrorModem::Tipo::Rechazado)
        return {false, error.text()};
    m_abierta = false;
    if (error.tipo() == ErrorModem::Tipo::Detenido)
        return {false, QString()};
    return {false, error.text()};
}

void RutaMovil::abrir()
{
    m_avisos.panel(0, kConectando);
    try {
        m_modem = m_cliente.elegir(m_ajustes.modem, &m_parada);
        m_abierta = true;
    } catch (const ErrorModem &error) {
        // A modem that cannot be reached leaves the route closed; a stop, without a word.
        m_abierta = false;
        if (error.tipo() != ErrorModem::Tipo::Detenido)
            m_avisos.aviso(error.text());
    }
}

Entrega RutaMovil::entregar(const TMensaje &mensaje)
{
    const std::optional<QString> numero = numeroDe(mensaje.destinatario);
    // The number is checked first, so a bad recipient is refused with its own text whether the
    // route is open, closed or stopped, and it does not close the route.
    if (!numero)
        return {false, kNumeroNoValido};
    if (m_parada.detenida()) {
        m_abierta = false;
        return {false, QString()};
    }
    if (!m_abierta) {
        // Once the route is closed, each later message is refused with this text, which also
        // becomes the cut text.
        m_corte = kNoAbierta;
        return {false, kNoAbierta};
    }
    m_avisos.panel(0, kEnviando);
    try {
        m_cliente.enviar(m_modem, numeroCompleto(m_ajustes.prefijo, *numero), mensaje.mensaje,
                         &m_parada);
    } catch (const ErrorModem &error) {
        const Entrega entrega = fallo(error);
        // Only a failure that closed the route and has words updates the cut text; a refusal or a
        // stop leaves it as it was.
        if (!m_abierta && !entrega.texto.isEmpty())
            m_corte = entrega.texto;
        return entrega;
    }
    m_avisos.panel(0, kEntregado);
    return {true, QString()};
}

} // namespace pulsara
