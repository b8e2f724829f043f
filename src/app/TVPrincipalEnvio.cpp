// Sending one message: the window's part. The steps are EnvioMensaje's, over the route the
// factory makes for the operator; the window shows what they report.
#include "app/TVPrincipal.h"

#include "app/TVModulos.h"
#include "core/Operadores.h"
#include "core/RegistroEnvios.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"
#include "security/Contrasenas.h"
#include "shell/TrayIcon.h"

#include <QAction>
#include <QComboBox>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace pulsara
{

// Shows only while the warning has not been declined and the operator is exactly "Airtel"; No,
// also the default button, sets aviso_visto, which escribir_sms saves to "sms.ini", so the warning
// stays away after a restart too.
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
    const auto respuesta = boxes::show(this, texto, kInformacionSinPunto, QMessageBox::Information,
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (respuesta == QMessageBox::No)
        aviso_visto = true;
}

void TVPrincipal::Boton2Click()
{
    // The commands stay available during a send; a second one must not disturb the first,
    // which is still using the message in hand.
    if (m_enviando) {
        boxes::notice(this, kEnvioEnCurso);
        return;
    }
    // Held for the whole call: every early return below restores the flag, so a failed check never
    // leaves the send commands answering kEnvioEnCurso.
    const QScopedValueRollback<bool> enviando(m_enviando, true);
    // A negative count means the text is longer than the operator allows; nothing is sent and no
    // route is made.
    if (m_estado.restantes < 0) {
        boxes::show(this, QStringLiteral("Al mensaje le sobran caracteres"), kInformacionSinPunto,
                    QMessageBox::Information);
        return;
    }
    avisoAirtel();
    const auto clase = operadores::clasificar(Combo->currentText());
    const std::unique_ptr<Ruta> ruta = rutas().ruta(clase);
    // The guard is declared after this call, so it clears the route on every return path,
    // including the early returns and a throw from the send.
    ponerEnCurso(ruta.get());
    const auto fin = qScopeGuard([this] {
        // Set by detenerEnvio while the send was in progress.
        if (m_detenido)
            setPanel(0, QStringLiteral("Envío detenido: mensaje no enviado"));
        ponerEnCurso(nullptr);
    });
    // The web form route is used only when the SMS do not leave by modem, phone or server; the raw
    // box contents skip contruir and its rules.
    if (clase == operadores::Clase::AmenaPolis && !porSms()) {
        // The web form takes the number and the text as they are in the boxes.
        TMensaje mensaje;
        mensaje.destinatario = Edit1->text();
        mensaje.mensaje = Memo1->toPlainText();
        envio().enviar(*ruta, mensaje);
        return;
    }
    // contruir fills m_estado.actual; when it refuses, nothing is sent.
    if (!contruir())
        return;
    envio().enviar(*ruta, m_estado.actual);
}

void TVPrincipal::ponerEnCurso(Ruta *ruta)
{
    m_rutaEnCurso = ruta;
    // A new route clears any stop left over from an earlier send.
    if (ruta)
        m_detenido = false;
    MDetener->setEnabled(ruta != nullptr);
    EDetener->setEnabled(ruta != nullptr);
}

void TVPrincipal::detenerEnvio()
{
    // A second stop, or a stop with nothing running, does nothing.
    if (!m_rutaEnCurso || m_detenido)
        return;
    m_detenido = true;
    // In a batch the stop goes to the batch, which cuts its route and keeps the unsent messages
    // stored.
    if (m_enviandoLote)
        m_lote.detener();
    else
        m_rutaEnCurso->detener();
}

FabricaRutas TVPrincipal::rutas()
{
    // Built afresh on each send from the current members, so settings accepted in a dialog apply
    // to the next send.
    return FabricaRutas({m_modulos->SMTP, m_modulos->postMessage, m_estado, m_carpeta,
                         m_opcionesEnvio, *this, *this, m_clienteModem, m_modem, m_clienteTelefono,
                         m_servidorSms});
}

EnvioMensaje TVPrincipal::envio()
{
    return EnvioMensaje(*this, rutaDe(registro::kFichero));
}

void TVPrincipal::aviso(const QString &texto)
{
    boxes::notice(this, texto);
}

void TVPrincipal::caja(const QString &texto, const QString &titulo, Icono icono)
{
    // Any icon besides Error and Informacion shows as no icon.
    const QMessageBox::Icon qicono = icono == Icono::Error         ? QMessageBox::Critical
                                     : icono == Icono::Informacion ? QMessageBox::Information
                                                                   : QMessageBox::NoIcon;
    boxes::show(this, texto, titulo, qicono);
}

void TVPrincipal::animar(bool activo)
{
    icono->setAnimated(activo);
}

std::optional<QString> TVPrincipal::clave(const QString &servidor, const QString &login,
                                          bool recordar)
{
    return m_contrasenas.obtener(this, m_color, servidor, login, recordar);
}

void TVPrincipal::claveRechazada(const QString &servidor, const QString &login)
{
    m_contrasenas.rechazada(servidor, login);
}

} // namespace pulsara
