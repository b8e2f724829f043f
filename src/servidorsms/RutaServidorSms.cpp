/*
 * Sends each SMS as one HTTP GET to a sendsms address. abrir checks the address and takes the
 * password from the Clave callback. entregar builds the URL with peticion, waits through httpGet
 * under m_parada, and judges the answer's first line. m_abierta gates entregar; fallo clears it
 * and leaves the closing text for textoCorte; detener aborts m_parada, which abrir and entregar
 * check. abrir must succeed before entregar sends anything.
 */
#include "servidorsms/RutaServidorSms.h"

#include "envio/AvisosEnvio.h"
#include "modem/PartesSms.h"
#include "envio/RutaMovil.h"
#include "platform/Error.h"
#include "platform/ShownText.h"

namespace pulsara
{

namespace
{

// The server's own words for a message it took, and for a user or password it refused.
const QByteArrayList kAceptado{QByteArrayLiteral("0: Accepted for delivery"),
                               QByteArrayLiteral("3: Queued for later delivery")};
// Matched with startsWith against the server's answer line, as the accepted answers are.
const QString kClaveRechazada = QStringLiteral("Authorization failed for sendsms");
// These replace the network library's timeout and no-answer texts in the notice.
const QString kSinRespuestaATiempo = QStringLiteral("no ha respondido a tiempo");
const QString kSinRespuesta = QStringLiteral("no ha enviado ninguna respuesta");

} // namespace

const QString RutaServidorSms::kEnviando = QStringLiteral("Enviando al servidor de SMS...");
const QString RutaServidorSms::kEntregado = QStringLiteral("Mensaje entregado");
const QString RutaServidorSms::kNumeroNoValido =
    QStringLiteral("El número de teléfono no es válido para el servidor de SMS");

RutaServidorSms::RutaServidorSms(Ajustes ajustes, AvisosEnvio &avisos, Clave clave,
                                 ClaveRechazada rechazada)
    : m_ajustes(std::move(ajustes)), m_avisos(avisos), m_clave(std::move(clave)),
      m_rechazada(std::move(rechazada))
{
}

// Example: number "+34600111222" and text "a&b" become "to=%2B34600111222&text=a%26b", since
// toPercentEncoding leaves only unreserved characters as they are.
QUrl RutaServidorSms::peticion(const archivo_servidor_sms::Ajustes &servidor, const QString &clave,
                               const QString &numero, const QString &texto)
{
    // Every value fully percent-encoded: a "+" of the number or an "&" of the text must
    // reach the server as itself.
    QByteArray campos;
    const auto anadir = [&campos](const char *nombre, const QString &valor) {
        if (!campos.isEmpty())
            campos += '&';
        campos += nombre;
        campos += '=';
        campos += QUrl::toPercentEncoding(valor);
    };
    anadir("username", servidor.usuario);
    anadir("password", clave);
    // No "from" field at all when the sender is empty.
    if (!servidor.remitente.isEmpty())
        anadir("from", servidor.remitente);
    anadir("to", numero);
    anadir("text", texto);
    anadir("charset", QStringLiteral("UTF-8"));
    // UCS-2 when the text has a character that neither the GSM 7-bit default alphabet nor its
    // extension table ("€", "[", ...) holds, such as "á".
    if (!partes_sms::esGsm(texto))
        anadir("coding", QStringLiteral("2"));
    if (!servidor.smsc.isEmpty())
        anadir("smsc", servidor.smsc);
    const QUrl base(servidor.direccion, QUrl::StrictMode);
    QByteArray direccion = base.toEncoded(QUrl::RemoveFragment);
    direccion += base.hasQuery() ? '&' : '?';
    return QUrl::fromEncoded(direccion + campos, QUrl::StrictMode);
}

QString RutaServidorSms::lineaDelServidor(const QByteArray &respuesta)
{
    // One short line, as every text from outside is shown; more lines are marked as cut.
    return shownLine(QString::fromUtf8(respuesta).trimmed()).trimmed();
}

// Closes the route; the period makes the text a sentence for textoCorte.
Entrega RutaServidorSms::fallo(const QString &texto)
{
    m_abierta = false;
    m_corte = texto + QLatin1Char('.');
    return {false, texto};
}

void RutaServidorSms::abrir()
{
    // Stopped before opening: the route stays closed without a notice.
    if (m_parada.aborted())
        return;
    const QString problema = archivo_servidor_sms::problemaDireccion(m_ajustes.servidor.direccion);
    // A bad address gives a notice and leaves the route closed.
    if (!problema.isEmpty()) {
        m_avisos.aviso(
            QStringLiteral("No se puede enviar por el servidor de SMS: %1.").arg(problema));
        return;
    }
    // Without a callback the password stays empty. A cancelled prompt closes the route silently.
    if (m_clave) {
        const std::optional<QString> clave = m_clave(m_ajustes.servidor);
        if (!clave)
            return;
        m_contrasena = *clave;
    }
    // A stop that came while the password was being asked for keeps the route closed.
    m_abierta = !m_parada.aborted();
}

Entrega RutaServidorSms::entregar(const TMensaje &mensaje)
{
    // An empty text means no notice: the user stopped it.
    if (m_parada.aborted()) {
        m_abierta = false;
        return {false, {}};
    }
    if (!m_abierta)
        return {false, QStringLiteral("No hay conexión con el servidor de SMS")};
    const std::optional<QString> numero = RutaMovil::numeroDe(mensaje.destinatario);
    // A bad number refuses this message only; the route stays open.
    if (!numero)
        return {false, kNumeroNoValido};
    m_avisos.panel(0, kEnviando);
    QByteArray respuesta;
    try {
        // The prefix and the nine digits form the number the server receives.
        respuesta = httpGet(peticion(m_ajustes.servidor, m_contrasena,
                                     RutaMovil::numeroCompleto(m_ajustes.prefijo, *numero),
                                     mensaje.mensaje),
                            m_ajustes.autoridades, m_ajustes.esperaMs, &m_parada);
    } catch (const Error &error) {
        // The user stopped it: that is no news to him.
        if (m_parada.aborted()) {
            m_abierta = false;
            return {false, {}};
        }
        // The network library's own texts speak of a web server.
        const QString motivo = error.text() == http::kTimeout ? kSinRespuestaATiempo
                               : error.text() == http::kNoAnswer
                                   ? kSinRespuesta
                                   : lineaDelServidor(error.text().toUtf8());
        // A failed request closes the route through fallo.
        return fallo(QStringLiteral("No se ha podido enviar al servidor de SMS: %1").arg(motivo));
    }
    const QString linea = lineaDelServidor(respuesta);
    // Either accepted answer counts as delivered; the server confirms nothing more.
    for (const QByteArray &aceptado : kAceptado)
        if (linea.startsWith(QLatin1String(aceptado))) {
            m_avisos.panel(0, kEntregado);
            return {true, {}};
        }
    // The password is forgotten here and by the callback, and the route closes, so the next send
    // asks again.
    if (linea.startsWith(kClaveRechazada)) {
        m_contrasena.clear();
        if (m_rechazada)
            m_rechazada(m_ajustes.servidor);
        return fallo(
            QStringLiteral("El servidor de SMS no ha aceptado el usuario o la contraseña (%1)")
                .arg(linea));
    }
    // An empty answer or any other answer refuses this message only; the route stays open.
    if (linea.isEmpty())
        return {false, QStringLiteral("El servidor de SMS no ha aceptado el mensaje y no ha "
                                      "dicho por qué")};
    return {false, QStringLiteral("El servidor de SMS no ha aceptado el mensaje: %1").arg(linea)};
}

void RutaServidorSms::detener()
{
    // Aborting m_parada ends a pending request; the checks in abrir and entregar keep later ones
    // from starting.
    m_parada.abort();
    m_abierta = false;
}

} // namespace pulsara
