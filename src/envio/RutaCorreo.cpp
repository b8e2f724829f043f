/*
 * Sends each message as one mail through the shared SMTP client, which stays connected between
 * messages so that a batch goes over one session. abrir runs conectar, which reads the settings
 * through ajustesConexion, asks for a password only where one can be used, connects and waits a
 * fixed pause; entregar fills the shared PostMessage and sends it. A stop sets m_detenida before
 * aborting the client, so the failures the abort causes are kept from the user, and a failure that
 * ends the session keeps the server's reason for textoCorte.
 */
#include "envio/RutaCorreo.h"

#include "core/Estado.h"
#include "envio/AvisosEnvio.h"
#include "platform/Timing.h"
#include "security/ServidorIni.h"

#include <QDir>

namespace pulsara
{

namespace
{

const QString kNoEnviado = QStringLiteral("Mensaje no enviado");
const QString kCerradaTrasSaludo =
    QStringLiteral("El servidor de correo ha cerrado la conexión nada más saludarlo: no se ha "
                   "enviado ningún mensaje.");

} // namespace

RutaCorreo::RutaCorreo(SmtpClient &smtp, PostMessage &correo, const Estado &estado, Ajustes ajustes,
                       AvisosEnvio &avisos, ClavesCorreo &claves)
    : m_smtp(smtp), m_correo(correo), m_estado(estado), m_ajustes(std::move(ajustes)),
      m_avisos(avisos), m_claves(claves)
{
}

void RutaCorreo::conectar()
{
    // Without a server or a user nothing connects, so abierta stays false and the caller sees a
    // closed route.
    if (m_estado.servidor.isEmpty() || m_estado.usuario.isEmpty()) {
        m_avisos.caja(QStringLiteral("Faltan Parametros"),
                      QStringLiteral("Información del Programa."), AvisosEnvio::Icono::Informacion);
        return;
    }
    SmtpClient::ConnectionSettings conexion;
    quint16 puerto = 0;
    if (!ajustesConexion(conexion, puerto))
        return;
    try {
        m_smtp.connectToHost(m_estado.servidor, puerto, m_estado.usuario, conexion);
    } catch (const pulsara::Error &e) {
        if (m_detenida)
            return;
        if (e.text() == SmtpClient::kNullRemoteAddress)
            m_avisos.caja(QStringLiteral("Servidor no Encontrado"),
                          QStringLiteral("Error de programa."), AvisosEnvio::Icono::Error);
        else
            m_avisos.aviso(e.text());
        // A refused secure step ends the send like a refused mail.
        if (conexion.security != SmtpClient::ConnectionSettings::Security::None ||
            conexion.authenticate) {
            // A refused login is reported to the password store for this server and login.
            if (e.text() == SmtpClient::kAuthRefused)
                m_claves.claveRechazada(m_estado.servidor, conexion.login);
            m_avisos.panel(0, kNoEnviado);
        }
        return;
    }
    // The pause gets no interrupt, so a stop during it does not shorten it.
    m_ajustes.tiempos.pause(timing::kPauseAfterConnectMs);
    // A server that greets, answers HELO and hangs up leaves nothing else to say why.
    if (!m_smtp.isConnected() && !m_detenida)
        m_avisos.aviso(kCerradaTrasSaludo);
}

bool RutaCorreo::ajustesConexion(SmtpClient::ConnectionSettings &conexion, quint16 &puerto)
{
    using Security = SmtpClient::ConnectionSettings::Security;
    const servidor_ini::Lectura lectura =
        servidor_ini::leer(QDir(m_ajustes.carpeta).filePath(servidor_ini::kFichero));
    // A damaged file sends nothing: it might have asked for a security it no longer shows.
    if (!lectura.error.isEmpty()) {
        m_avisos.aviso(lectura.error);
        m_avisos.panel(0, kNoEnviado);
        return false;
    }
    const servidor_ini::Ajustes &a = lectura.ajustes;
    conexion = SmtpClient::ConnectionSettings();
    // Without the file the port is the one given at construction (25 by default) and the settings
    // stay the client's defaults, with no login and no extra authorities.
    puerto = lectura.existe ? a.puerto : m_ajustes.puerto;
    if (!lectura.existe)
        return true;
    switch (a.seguridad) {
    case servidor_ini::Seguridad::Ninguna:
        conexion.security = Security::None;
        break;
    case servidor_ini::Seguridad::StartTls:
        conexion.security = Security::StartTls;
        break;
    case servidor_ini::Seguridad::Tls:
        conexion.security = Security::Tls;
        break;
    }
    conexion.authenticate = a.autenticacion;
    // An empty login in the file falls back to the account's user name.
    conexion.login = a.login.isEmpty() ? m_estado.usuario : a.login;
    conexion.extraCaCertificates = m_ajustes.autoridades;
    // The client refuses a login without TLS before it connects; no password is asked then.
    if (conexion.authenticate && conexion.security != Security::None) {
        const std::optional<QString> clave =
            m_claves.clave(m_estado.servidor, conexion.login, a.recordar);
        if (!clave) {
            m_avisos.panel(0, kNoEnviado);
            return false;
        }
        conexion.password = *clave;
    }
    return true;
}

Entrega RutaCorreo::enviar_correo(const TMensaje &mensaje)
{
    m_correo.clearLists();
    // Clearing the last reason first means textoCorte tells only the reason from the latest
    // message.
    m_motivoCorte.clear();
    m_correo.fromAddress = m_estado.correo_remitente;
    m_correo.fromName = m_estado.nombre_remitente;
    m_correo.toAddress = QStringList{mensaje.destinatario};
    m_correo.body = QStringList{mensaje.mensaje};
    try {
        m_smtp.send(m_correo);
    } catch (const pulsara::Error &e) {
        // The client's own words for a connection lost say nothing the cut does not.
        static const QStringList kPerdida{SmtpClient::kConnectionClosed, SmtpClient::kReplyTimeout,
                                          SmtpClient::kDestroyed, SmtpClient::kWriteFailed,
                                          SmtpClient::kNotConnected};
        // Only a failure that left the client disconnected and whose text is not one of these
        // generic losses is kept; a generic loss leaves textoCorte with its plain sentence.
        if (!m_smtp.isConnected() && !kPerdida.contains(e.text()))
            m_motivoCorte = e.text();
        // The third field comes from the client's unanswered(), which lets the batch say that the
        // message in flight may have arrived.
        return {false, m_detenida ? QString() : e.text(), m_smtp.unanswered()};
    }
    // Like the component, forget the recipients once the mail has gone.
    m_correo.clearLists();
    return {true, QString()};
}

QString RutaCorreo::textoCorte() const
{
    const QString corte = QStringLiteral("Se ha cortado la conexión con el servidor de correo.");
    const QString motivo = m_motivoCorte.trimmed();
    if (motivo.isEmpty())
        return corte;
    // A reason like "Service closing" becomes "Se ha cortado la conexión con el servidor de
    // correo. Service closing."; one already ending in '.', '!' or '?' gets no second mark.
    const bool punto = motivo.endsWith(QLatin1Char('.')) || motivo.endsWith(QLatin1Char('!')) ||
                       motivo.endsWith(QLatin1Char('?'));
    return corte + QLatin1Char(' ') + motivo + (punto ? QString() : QStringLiteral("."));
}

void RutaCorreo::detener()
{
    m_detenida = true;
    m_smtp.abort();
}

void RutaCorreo::desconectar()
{
    m_smtp.disconnectFromHost();
}

} // namespace pulsara
