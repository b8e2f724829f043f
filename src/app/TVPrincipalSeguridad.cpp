// The main window's secure connection: "servidor.ini", its dialog and the password.
#include "app/TVModulos.h"
#include "app/TVPrincipal.h"
#include "platform/MessageBoxes.h"
#include "security/ServidorIni.h"
#include "security/TVSeguridad.h"

namespace pulsara
{

void TVPrincipal::Seguridad1Click()
{
    auto *dialogo = new TVSeguridad(*this);
    dialogo->exec();
}

bool TVPrincipal::ajustesConexion(SmtpClient::ConnectionSettings &ajustes, quint16 &puerto)
{
    using Security = SmtpClient::ConnectionSettings::Security;
    const servidor_ini::Lectura lectura = servidor_ini::leer(rutaDe(servidor_ini::kFichero));
    // A damaged file sends nothing: it might have asked for a security it no longer shows.
    if (!lectura.error.isEmpty()) {
        boxes::notice(this, lectura.error);
        setPanel(0, QStringLiteral("Mensaje no enviado"));
        return false;
    }
    const servidor_ini::Ajustes &a = lectura.ajustes;
    ajustes = SmtpClient::ConnectionSettings();
    puerto = m_modulos->puertoPara(lectura.existe ? a.puerto : TVModulos::kPuertoSmtp);
    if (!lectura.existe)
        return true;
    switch (a.seguridad) {
    case servidor_ini::Seguridad::Ninguna:
        ajustes.security = Security::None;
        break;
    case servidor_ini::Seguridad::StartTls:
        ajustes.security = Security::StartTls;
        break;
    case servidor_ini::Seguridad::Tls:
        ajustes.security = Security::Tls;
        break;
    }
    ajustes.authenticate = a.autenticacion;
    ajustes.login = a.login.isEmpty() ? m_estado.usuario : a.login;
    ajustes.extraCaCertificates = m_modulos->autoridadesPruebas;
    // The client refuses a login without TLS before it connects; no password is asked then.
    if (ajustes.authenticate && ajustes.security != Security::None) {
        const std::optional<QString> clave = m_modulos->contrasenas.obtener(
            this, m_color, m_estado.servidor, ajustes.login, a.recordar);
        if (!clave) {
            setPanel(0, QStringLiteral("Mensaje no enviado"));
            return false;
        }
        ajustes.password = *clave;
    }
    return true;
}

} // namespace pulsara
