/*
 * Wraps a QSystemTrayIcon that is made on first use. The menu and tooltip set before then are kept
 * and applied when it is made. While animated, a timer steps m_frame through the six frame icons,
 * and picture() turns m_frame into the icon shown, with -1 meaning the static one.
 */
#include "shell/TrayIcon.h"

#include "platform/Timing.h"
#include "shell/Imagenes.h"

#include <QMenu>

namespace pulsara
{

TrayIcon::TrayIcon(timing::Scale tiempos, QObject *parent)
    : QObject(parent), m_static(imagenes::icono(QStringLiteral(":/icons/pulsara.png"))),
      m_tiempos(tiempos)
{
    for (int i = 1; i <= 6; ++i)
        m_frames.append(imagenes::icono(QStringLiteral(":/tray/frame%1.png").arg(i)));
    m_timer.setInterval(m_tiempos.ms(timing::kTrayFrameMs));
    connect(&m_timer, &QTimer::timeout, this, &TrayIcon::step);
}

QSystemTrayIcon *TrayIcon::systemTrayIcon()
{
    if (!m_icon) {
        // It starts with picture(), so an icon made mid-animation shows the current frame.
        m_icon = std::make_unique<QSystemTrayIcon>(picture());
        m_icon->setContextMenu(m_menu);
        m_icon->setToolTip(m_toolTip);
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::DoubleClick)
                        emit doubleClicked();
                });
    }
    return m_icon.get();
}

void TrayIcon::setContextMenu(QMenu *menu)
{
    m_menu = menu;
    if (m_icon)
        m_icon->setContextMenu(menu);
}

void TrayIcon::show()
{
    QSystemTrayIcon *icon = systemTrayIcon();
    // The icon object is made even where there is no tray, so later calls find it. It is shown
    // only where a tray exists.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        icon->show();
}

void TrayIcon::setAnimated(bool on)
{
    if (on == m_animated)
        return;
    m_animated = on;
    if (on) {
        // Animation always restarts at the first frame; stopping returns to -1, the static
        // picture.
        m_frame = 0;
        m_timer.setInterval(m_tiempos.ms(timing::kTrayFrameMs));
        m_timer.start();
    } else {
        m_timer.stop();
        m_frame = -1;
    }
    if (m_icon)
        m_icon->setIcon(picture());
    emit animatedChanged(on);
}

void TrayIcon::setToolTip(const QString &text)
{
    m_toolTip = text;
    if (m_icon)
        m_icon->setToolTip(text);
}

void TrayIcon::step()
{
    // Wraps after the last frame: with six frames, 5 steps to 0.
    m_frame = (m_frame + 1) % int(m_frames.size());
    if (m_icon)
        m_icon->setIcon(picture());
}

} // namespace pulsara
