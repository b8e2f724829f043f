#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QTimer>

class QColorDialog;

namespace pulsara {

class TVPrincipal;

// The data module: the mail connection and its status texts, the status-bar rotation
// timer, the shared image list and the colour dialog.
class TVModulos : public QObject
{
    Q_OBJECT
public:
    explicit TVModulos(TVPrincipal &principal);
    ~TVModulos() override;

    // The rotation of panel 0, every five seconds. Its tag holds the phase.
    QTimer Timer;
    int timerTag = 0;
    void TimerTimer();

    QList<QIcon> Imagenes;
    // One colour dialog for the whole run, so it opens at the colour last chosen in it.
    QColorDialog *Color;

    bool conectado() const;

private:
    TVPrincipal &m_principal;
};

} // namespace pulsara
