#pragma once

#include "platform/Timing.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class QMenu;

// The icon in the system tray: a static picture, and while animated six frames stepped
// on its own timer. It is always created and connected; it shows only where a tray is.
// The system's tray icon behind it is made when first needed, at the latest when it is
// shown: finding the tray may start a session bus, which the window need not wait for.
namespace pulsara
{

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // The frames step at the given scale of the program's times.
    explicit TrayIcon(timing::Scale tiempos = timing::Scale(), QObject *parent = nullptr);

    void setContextMenu(QMenu *menu);
    void show();

    void setAnimated(bool on);
    // The text shown when the pointer rests on the icon; none when empty.
    void setToolTip(const QString &text);
    const QString &toolTip() const { return m_toolTip; }
    // The frame now shown: -1 for the static picture, else 0 to 5.
    int frame() const { return m_frame; }
    QSystemTrayIcon *systemTrayIcon();

signals:
    void doubleClicked();
    void animatedChanged(bool on);

private:
    void step();

    // The picture of the frame now shown.
    const QIcon &picture() const { return m_frame < 0 ? m_static : m_frames[m_frame]; }

    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
    QIcon m_static;
    QList<QIcon> m_frames;
    QString m_toolTip;
    QTimer m_timer;
    timing::Scale m_tiempos;
    bool m_animated = false;
    int m_frame = -1;
};

} // namespace pulsara
