#pragma once

#include "envio/FabricaRutas.h"
#include "platform/SmtpClient.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QTimer>

class QColorDialog;

namespace pulsara
{

class TVPrincipal;

// The data module: the mail connection and its status texts, the status-bar rotation
// timer, the shared image list and the colour dialog.
class TVModulos : public QObject
{
    Q_OBJECT
public:
    // The mail connection waits and the rotation goes as the options say.
    TVModulos(TVPrincipal &principal, const OpcionesEnvio &opciones);
    ~TVModulos() override;

    // The rotation of panel 0, every five seconds. Its tag holds the phase.
    QTimer Timer;
    int timerTag = 0;
    void TimerTimer();

    QList<QIcon> Imagenes;
    // One colour dialog for the whole run. It opens at the colour last accepted in it, black
    // before any: a colour picked and then cancelled is forgotten. Made the first time it is
    // asked for: it costs the start-up a good part of its time.
    QColorDialog *color();
    QColor colorAceptado = Qt::black;

    // The mail connection and its outgoing mail record.
    SmtpClient SMTP;
    PostMessage postMessage;
    bool conectado() const;

    // What the mail exchange is doing, as the user sees it.
    void SMTPConnect();
    void SMTPConnectionFailed();
    void SMTPSendStart();
    void SMTPPacketSent(qint64 enviados, qint64 total);
    void SMTPRecipientNotFound(const QString &direccion);
    void SMTPHeaderIncomplete(int tipo);
    void SMTPFailure();
    void SMTPSuccess();
    void SMTPDisconnect();
    void SMTPSecuring();
    void SMTPAuthenticating();

private:
    QColorDialog *Color = nullptr;
    TVPrincipal &m_principal;
};

} // namespace pulsara
