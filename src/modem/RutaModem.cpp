/*
 * Drives the modem as a send route: abrir picks and checks the modem set in the settings and marks
 * the route open, entregar sends one message through ClienteModem, cerrar only marks it closed.
 * m_abierta is the state shared by all three, and m_parada is passed into each client call so that
 * detener can end a wait. The client waits in a local event loop, so the object may be destroyed
 * mid-call; a QPointer taken before each call keeps the code from touching members once it is
 * gone.
 */
#include "modem/RutaModem.h"

#include "core/Operadores.h"

#include <QPointer>

namespace pulsara
{

const QString RutaModem::kConectando = QStringLiteral("Conectando con el módem...");
const QString RutaModem::kEnviando = QStringLiteral("Enviando por el módem...");
const QString RutaModem::kEntregado = QStringLiteral("Mensaje entregado a la red");
const QString RutaModem::kNoAbierta = QStringLiteral("No hay conexión con el módem");
const QString RutaModem::kNumeroNoValido =
    QStringLiteral("El número de teléfono no es válido para el módem");

RutaModem::RutaModem(const ClienteModem &cliente, archivo_modem::Ajustes ajustes,
                     QObject *parent)
    : QObject(parent), m_cliente(cliente), m_ajustes(std::move(ajustes))
{
}

// Plain concatenation with no separator: "+34" followed by nine digits gives "+34" and those
// digits; an empty prefix leaves the digits alone.
QString RutaModem::numeroCompleto(const QString &prefijo, const QString &numero)
{
    return prefijo + numero;
}

std::optional<QString> RutaModem::numeroDe(const QString &destinatario)
{
    // Everything before the first '@' (the whole text when none): "a" and nine digits, then a
    // domain, becomes "a" and the digits, and the single leading "a" or "A" is then dropped.
    QString numero = destinatario.section(QLatin1Char('@'), 0, 0);
    if (numero.startsWith(QLatin1Char('a')) || numero.startsWith(QLatin1Char('A')))
        numero.remove(0, 1);
    if (!operadores::soloCifras(numero))
        return std::nullopt;
    return numero;
}

// A refusal leaves the route open for the next message; every other failure closes it, and a stop
// carries no text to show.
RutaModem::Entrega RutaModem::fallo(const ErrorModem &error)
{
    if (error.tipo() == ErrorModem::Tipo::Rechazado)
        return {Resultado::Rechazado, error.text()};
    m_abierta = false;
    if (error.tipo() == ErrorModem::Tipo::Detenido)
        return {Resultado::Detenido, QString()};
    return {Resultado::Fallo, error.text()};
}

RutaModem::Entrega RutaModem::abrir()
{
    // If the dialog or batch destroys this object during the wait, viva turns null and no member
    // is touched.
    const QPointer<RutaModem> viva(this);
    emit estado(kConectando);
    try {
        Modem modem = m_cliente.elegir(m_ajustes.modem, &m_parada);
        if (!viva)
            return {Resultado::Fallo, kNoAbierta};
        m_modem = std::move(modem);
        m_abierta = true;
        return {};
    } catch (const ErrorModem &error) {
        if (!viva)
            return {Resultado::Fallo, error.text()};
        return fallo(error);
    }
}

RutaModem::Entrega RutaModem::entregar(const QString &numero, const QString &texto)
{
    // A stop, once given, holds for good: every later message comes back Detenido and the route
    // closes.
    if (m_parada.detenida()) {
        m_abierta = false;
        return {Resultado::Detenido, QString()};
    }
    if (!m_abierta)
        return {Resultado::Fallo, kNoAbierta};
    // Checked here too because entregar is public and a caller may pass anything; a bad number
    // refuses only this message.
    if (!operadores::soloCifras(numero))
        return {Resultado::Rechazado, kNumeroNoValido};
    const QPointer<RutaModem> viva(this);
    emit estado(kEnviando);
    try {
        m_cliente.enviar(m_modem, numeroCompleto(m_ajustes.prefijo, numero), texto, &m_parada);
    } catch (const ErrorModem &error) {
        if (!viva)
            return {Resultado::Fallo, error.text()};
        return fallo(error);
    }
    // Emitted only if the route survived the wait.
    if (viva)
        emit estado(kEntregado);
    return {};
}

void RutaModem::cerrar()
{
    m_abierta = false;
}

} // namespace pulsara
