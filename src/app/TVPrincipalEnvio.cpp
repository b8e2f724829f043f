// Sending one message: by mail through the user's server, or to the web gateway.
#include "app/TVPrincipal.h"

#include "core/Operadores.h"
#include "core/RegistroEnvios.h"
#include "app/TVModulos.h"
#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "platform/HttpPost.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"
#include "platform/Timing.h"
#include "shell/TrayIcon.h"

#include <QComboBox>

namespace pulsara
{

namespace
{

const QString kInformacion = QStringLiteral("Información del Programa");

// Clears a flag when the scope ends, however it ends.
struct Bandera {
    explicit Bandera(bool &b) : ref(b) { ref = true; }
    ~Bandera() { ref = false; }
    bool &ref;
};

} // namespace

const QUrl
    TVPrincipal::kPasarelaWeb(QStringLiteral("http://www.amenapolis.com/sms-cgi/sendsms.pl"));

void TVPrincipal::avisoAirtel()
{
    if (aviso_visto || Combo->currentText() != QLatin1String("Airtel"))
        return;
    const QString texto =
        QStringLiteral("¡AVISO!, Para que los mensajes sean recibidos a los telefonos moviles de "
                       "Airtel, el usuario") +
        QString(10, QLatin1Char(' ')) +
        QStringLiteral("debe tener el servicio de AirtelNet y enviar los mensajes utilizando "
                       "dicha cuenta.") +
        QLatin1Char('\r') + QString(43, QLatin1Char(' ')) +
        QStringLiteral("¿Deseas ver otra vez el aviso?");
    const auto respuesta = boxes::show(this, texto, kInformacion, QMessageBox::Information,
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (respuesta == QMessageBox::No)
        aviso_visto = true;
}

void TVPrincipal::Boton2Click()
{
    // The commands stay available during a send; a second one must not disturb the first,
    // which is still using the message in hand.
    if (m_enviando) {
        boxes::notice(this, QStringLiteral("Ya hay un envío en curso: espera a que termine."));
        return;
    }
    const Bandera enviando(m_enviando);
    if (m_estado.restantes < 0) {
        boxes::show(this, QStringLiteral("Al mensaje le sobran caracteres"), kInformacion,
                    QMessageBox::Information);
        return;
    }
    avisoAirtel();
    if (operadores::clasificar(Combo->currentText()) == operadores::Clase::AmenaPolis) {
        envioWeb();
        return;
    }
    if (!contruir())
        return;
    enviarPorCorreo();
}

void TVPrincipal::enviarPorCorreo()
{
    conectar();
    if (!m_modulos->conectado())
        return;
    icono->setAnimated(true);
    bool enviado = false;
    try {
        enviado = enviar_correo();
        // Only a message the server took is recorded as sent.
        if (enviado)
            grabar_log();
    } catch (...) {
        // The log failed: still close the connection and stop the animation before the
        // error is shown.
        try {
            desconectar();
        } catch (...) {
        }
        icono->setAnimated(false);
        throw;
    }
    try {
        desconectar();
    } catch (...) {
        icono->setAnimated(false);
        throw;
    }
    setPanel(0, enviado ? QStringLiteral("Mensaje enviado") : QStringLiteral("Mensaje no enviado"));
    icono->setAnimated(false);
}

void TVPrincipal::envioWeb()
{
    const QString numero = Edit1->text();
    if (numero.size() != 9) {
        boxes::notice(this, QStringLiteral("Debes de introducir el numero de telefono del movil"));
        return;
    }
    QString texto = Memo1->toPlainText();
    texto.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray formulario = formUrlEncode({
        {QByteArrayLiteral("number"), cp1252::encode(numero)},
        {QByteArrayLiteral("msg"), cp1252::encode(texto)},
    });
    const QUrl destino = m_pasarela.isEmpty() ? kPasarelaWeb : m_pasarela;
    try {
        postForm(destino, formulario, QStringLiteral("application/x-www-form-urlencoded"));
    } catch (const pulsara::Error &) {
        boxes::notice(this, QStringLiteral("No puedo enviar el mensaje"));
        return;
    }
    boxes::notice(this, QStringLiteral("Mensaje Enviado Correctamente"));
}

void TVPrincipal::conectar()
{
    if (m_estado.servidor.isEmpty() || m_estado.usuario.isEmpty()) {
        boxes::show(this, QStringLiteral("Faltan Parametros"),
                    QStringLiteral("Información del Programa."), QMessageBox::Information);
        return;
    }
    SmtpClient::ConnectionSettings ajustes;
    quint16 puerto = 0;
    if (!ajustesConexion(ajustes, puerto))
        return;
    try {
        m_modulos->SMTP.connectToHost(m_estado.servidor, puerto, m_estado.usuario, ajustes);
    } catch (const pulsara::Error &e) {
        if (e.text() == SmtpClient::kNullRemoteAddress)
            boxes::show(this, QStringLiteral("Servidor no Encontrado"),
                        QStringLiteral("Error de programa."), QMessageBox::Critical);
        else
            boxes::notice(this, e.text());
        // A refused secure step ends the send like a refused mail.
        if (ajustes.security != SmtpClient::ConnectionSettings::Security::None ||
            ajustes.authenticate) {
            if (e.text() == SmtpClient::kAuthRefused)
                m_modulos->contrasenas.rechazada(m_estado.servidor, ajustes.login);
            setPanel(0, QStringLiteral("Mensaje no enviado"));
        }
        return;
    }
    timing::pause(timing::kPauseAfterConnectMs);
}

bool TVPrincipal::enviar_correo()
{
    PostMessage &correo = m_modulos->postMessage;
    correo.clearLists();
    correo.fromAddress = m_estado.correo_remitente;
    correo.fromName = m_estado.nombre_remitente;
    correo.toAddress = QStringList{m_estado.actual.destinatario};
    correo.body = QStringList{m_estado.actual.mensaje};
    try {
        m_modulos->SMTP.send(correo);
    } catch (const pulsara::Error &e) {
        boxes::notice(this, e.text());
        return false;
    }
    // Like the component, forget the recipients once the mail has gone.
    correo.clearLists();
    return true;
}

void TVPrincipal::desconectar()
{
    m_modulos->SMTP.disconnectFromHost();
}

void TVPrincipal::grabar_log()
{
    registro::grabar(rutaDe(registro::kFichero), m_estado.actual, QDateTime::currentDateTime());
}

} // namespace pulsara
