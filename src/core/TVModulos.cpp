/*
 * Sets up the shared image list and a colour dialog owned by the main window. It also starts a
 * timer whose ticks run TimerTimer inside runHandler. The timer alternates status panel 0 between
 * the count of stored messages and the current recipient's name.
 */
#include "core/TVModulos.h"

#include "core/TVPrincipal.h"
#include "platform/HandlerGuard.h"
#include "platform/Timing.h"
#include "shell/Imagenes.h"

#include <QColorDialog>

namespace pulsara {

TVModulos::TVModulos(TVPrincipal &principal) : QObject(&principal), m_principal(principal)
{
    setObjectName(QStringLiteral("VModulos"));
    for (int i = 0; i < imagenes::kCuenta; ++i)
        Imagenes.append(imagenes::imagen(i));

    Color = new QColorDialog(Qt::black, &principal);
    Color->setObjectName(QStringLiteral("Color"));

    Timer.setObjectName(QStringLiteral("Timer"));
    Timer.setInterval(timing::ms(timing::kRotationMs));
    connect(&Timer, &QTimer::timeout, this,
            [this] { runHandler(&m_principal, [this] { TimerTimer(); }); });
    Timer.start();
}

TVModulos::~TVModulos() = default;

void TVModulos::TimerTimer()
{
    // timerTag flips on every tick. When de_listin is not 1, the name phase leaves the panel as
    // the previous tick set it.
    if (timerTag == 0) {
        m_principal.setPanel(
            0, QStringLiteral("Tienes %1 mensaje(s) almacenado(s).").arg(m_principal.almacenados));
        timerTag = 1;
    } else {
        if (m_principal.de_listin == 1)
            m_principal.setPanel(0, QStringLiteral("Mensaje para ") + m_principal.nombre_destinatario);
        timerTag = 0;
    }
}

bool TVModulos::conectado() const
{
    return false;
}

} // namespace pulsara
