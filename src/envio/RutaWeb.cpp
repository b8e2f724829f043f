/*
 * Posts a message to the web gateway as a form holding the nine-digit number and its text, both in
 * code page 1252, and turns the outcome into a notice.
 */
#include "envio/RutaWeb.h"

#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "platform/HttpPost.h"

namespace pulsara
{

RutaWeb::RutaWeb(QUrl pasarela, Enviar enviar)
    : m_pasarela(std::move(pasarela)), m_enviar(std::move(enviar))
{
}

Entrega RutaWeb::entregar(const TMensaje &mensaje)
{
    const QString &numero = mensaje.destinatario;
    // Only the length is checked, so any nine characters pass.
    if (numero.size() != 9)
        return {false, QStringLiteral("Debes de introducir el numero de telefono del movil")};
    QString texto = mensaje.mensaje;
    // Line breaks go as CR LF.
    texto.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray formulario = formUrlEncode({
        {QByteArrayLiteral("number"), cp1252::encode(numero)},
        {QByteArrayLiteral("msg"), cp1252::encode(texto)},
    });
    const QString tipo = QStringLiteral("application/x-www-form-urlencoded");
    try {
        // A given Enviar replaces the network post and its returned body is ignored; only postForm
        // gets the stop that detener uses.
        if (m_enviar)
            m_enviar(m_pasarela, formulario, tipo);
        else
            postForm(m_pasarela, formulario, tipo, http::kTimeoutMs, &m_parada);
    } catch (const pulsara::Error &) {
        // The user stopped it: that is no news to him.
        if (m_parada.aborted())
            return {false, QString()};
        return {false, QStringLiteral("No puedo enviar el mensaje")};
    }
    return {true, QStringLiteral("Mensaje Enviado Correctamente")};
}

} // namespace pulsara
