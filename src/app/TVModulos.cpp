/*
 * Builds the data module that sits beside the main window: it fills the shared icon list, starts a
 * repeating timer that alternates what panel 0 of the main window's status bar says, and turns
 * each signal of the mail client into a status text or a notice on that window. Every timer tick
 * and every mail signal reaches its handler through runHandler with the main window as parent, so
 * a failing handler is reported there. The colour dialog is made on first request and then reused.
 * The destructor cuts the mail client's signals before the module's members go.
 */
#include "app/TVModulos.h"

#include "app/TVPrincipal.h"
#include "platform/HandlerGuard.h"
#include "platform/Timing.h"
#include "shell/Imagenes.h"

#include <QColorDialog>
#include <QStatusBar>

namespace pulsara
{

// The module is a child of the main window, and the mail client takes its waits from the options'
// mail timings.
TVModulos::TVModulos(TVPrincipal &principal, const OpcionesEnvio &opciones)
    : QObject(&principal), SMTP(opciones.plazosCorreo), m_principal(principal)
{
    setObjectName(QStringLiteral("VModulos"));
    // One icon per index below imagenes::kCuenta, in index order, so Imagenes[i] is the same
    // picture as imagenes::imagen(i).
    for (int i = 0; i < imagenes::kCuenta; ++i)
        Imagenes.append(imagenes::imagen(i));

    Timer.setObjectName(QStringLiteral("Timer"));
    // The options' timings turn the rotation constant into the interval in milliseconds, so a run
    // with other timings rotates at another pace.
    Timer.setInterval(opciones.tiempos.ms(timing::kRotationMs));
    connect(&Timer, &QTimer::timeout, this,
            [this] { runHandler(&m_principal, [this] { TimerTimer(); }); });
    Timer.start();

    // Wraps a member function into a slot that takes whatever arguments the signal carries and
    // calls the method with them inside runHandler, so the connections below need no lambda each.
    auto h = [this](auto metodo) {
        return [this, metodo](auto... args) {
            runHandler(&m_principal, [&] { (this->*metodo)(args...); });
        };
    };
    SMTP.setObjectName(QStringLiteral("SMTP"));
    connect(&SMTP, &SmtpClient::connected, this, h(&TVModulos::SMTPConnect));
    connect(&SMTP, &SmtpClient::connectionFailed, this, h(&TVModulos::SMTPConnectionFailed));
    connect(&SMTP, &SmtpClient::sendStart, this, h(&TVModulos::SMTPSendStart));
    connect(&SMTP, &SmtpClient::packetSent, this, h(&TVModulos::SMTPPacketSent));
    connect(&SMTP, &SmtpClient::recipientNotFound, this, h(&TVModulos::SMTPRecipientNotFound));
    connect(&SMTP, &SmtpClient::headerIncomplete, this, h(&TVModulos::SMTPHeaderIncomplete));
    connect(&SMTP, &SmtpClient::failure, this, h(&TVModulos::SMTPFailure));
    connect(&SMTP, &SmtpClient::success, this, h(&TVModulos::SMTPSuccess));
    connect(&SMTP, &SmtpClient::disconnected, this, h(&TVModulos::SMTPDisconnect));
    connect(&SMTP, &SmtpClient::securing, this, h(&TVModulos::SMTPSecuring));
    connect(&SMTP, &SmtpClient::authenticating, this, h(&TVModulos::SMTPAuthenticating));
}

TVModulos::~TVModulos()
{
    // The connection may still report while it is being torn down.
    SMTP.disconnect(this);
}

void TVModulos::TimerTimer()
{
    // Two phases alternate. With almacenados at 3, one tick shows "Tienes 3 mensaje(s)
    // almacenado(s)." and the next shows "Mensaje para" and the recipient's name, but only while
    // de_listin is 1; otherwise that tick leaves the panel as it is and just resets the phase.
    if (timerTag == 0) {
        m_principal.setPanel(
            0, QStringLiteral("Tienes %1 mensaje(s) almacenado(s).").arg(m_principal.almacenados));
        timerTag = 1;
    } else {
        if (m_principal.de_listin == 1)
            m_principal.setPanel(0,
                                 QStringLiteral("Mensaje para ") + m_principal.nombre_destinatario);
        timerTag = 0;
    }
}

QColorDialog *TVModulos::color()
{
    // The main window is the dialog's parent, so it goes when that window goes; every later call
    // returns this same dialog.
    if (!Color) {
        Color = new QColorDialog(Qt::black, &m_principal);
        Color->setObjectName(QStringLiteral("Color"));
    }
    return Color;
}

bool TVModulos::conectado() const
{
    return SMTP.isConnected();
}

void TVModulos::SMTPConnect()
{
    m_principal.setPanel(0, QStringLiteral("Conectado"));
}

void TVModulos::SMTPConnectionFailed()
{
    boxes::notice(&m_principal, QStringLiteral("La conexion ha fallado"));
}

void TVModulos::SMTPSendStart()
{
    m_principal.setPanel(0, QStringLiteral("Enviando Mensaje..."));
}

void TVModulos::SMTPPacketSent(qint64 enviados, qint64 total)
{
    m_principal.setPanel(0, QStringLiteral("%1 Bytes de %2").arg(enviados).arg(total));
}

void TVModulos::SMTPRecipientNotFound(const QString &direccion)
{
    boxes::notice(&m_principal,
                  QStringLiteral("Recipiente \"") + direccion + QStringLiteral("\" no encontrado"));
}

void TVModulos::SMTPHeaderIncomplete(int)
{
    boxes::notice(&m_principal, QStringLiteral("Cabecera Incompleta."));
}

void TVModulos::SMTPFailure()
{
    m_principal.setPanel(0, QStringLiteral("Fallo"));
}

void TVModulos::SMTPSuccess()
{
    m_principal.setPanel(0, QStringLiteral("Terminado"));
}

void TVModulos::SMTPDisconnect()
{
    // A disconnect can come while the program is shutting down.
    if (m_principal.conBarraDeEstado())
        m_principal.setPanel(0, QStringLiteral("Desconectado"));
}

void TVModulos::SMTPSecuring()
{
    m_principal.setPanel(0, QStringLiteral("Conexión segura..."));
}

void TVModulos::SMTPAuthenticating()
{
    m_principal.setPanel(0, QStringLiteral("Autenticando..."));
}

} // namespace pulsara
