#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

class QMenu;

// The icon in the system tray: a static picture, and while animated six frames stepped
// on its own timer. It is always created and connected; it shows only where a tray is.
namespace pulsara
{

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    explicit TrayIcon(QObject *parent = nullptr);

    void setContextMenu(QMenu *menu);
    void show();

    bool animated() const { return m_animated; }
    void setAnimated(bool on);
    // The frame now shown: -1 for the static picture, else 0 to 5.
    int frame() const { return m_frame; }
    QSystemTrayIcon *systemTrayIcon() { return &m_icon; }

signals:
    void doubleClicked();
    void animatedChanged(bool on);

private:
    void step();

    QSystemTrayIcon m_icon;
    QIcon m_static;
    QList<QIcon> m_frames;
    QTimer m_timer;
    bool m_animated = false;
    int m_frame = -1;
};

} // namespace pulsara
