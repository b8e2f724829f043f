#include "shell/TrayIcon.h"

#include "platform/Timing.h"

#include <QMenu>

namespace pulsara
{

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent), m_static(QStringLiteral(":/icons/pulsara.png"))
{
    for (int i = 1; i <= 6; ++i)
        m_frames.append(QIcon(QStringLiteral(":/tray/frame%1.png").arg(i)));
    m_icon.setIcon(m_static);
    m_timer.setInterval(timing::ms(timing::kTrayFrameMs));
    connect(&m_timer, &QTimer::timeout, this, &TrayIcon::step);
    connect(&m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    emit doubleClicked();
            });
}

void TrayIcon::setContextMenu(QMenu *menu)
{
    m_icon.setContextMenu(menu);
}

void TrayIcon::show()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon.show();
}

void TrayIcon::setAnimated(bool on)
{
    if (on == m_animated)
        return;
    m_animated = on;
    if (on) {
        m_frame = 0;
        m_icon.setIcon(m_frames[0]);
        m_timer.setInterval(timing::ms(timing::kTrayFrameMs));
        m_timer.start();
    } else {
        m_timer.stop();
        m_frame = -1;
        m_icon.setIcon(m_static);
    }
    emit animatedChanged(on);
}

void TrayIcon::step()
{
    m_frame = (m_frame + 1) % int(m_frames.size());
    m_icon.setIcon(m_frames[m_frame]);
}

} // namespace pulsara
