/*
 * Keeps a window's top-left corner between runs in an INI file, one group per window, and its
 * height when the window can change height; the stored width is never read back. The event filter
 * on the window restores only at the first Show and saves at each later Close or Hide, so a window
 * never shown saves nothing.
 */
#include "shell/FormPlacement.h"

#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace pulsara
{

FormPlacement::FormPlacement(QWidget *window, const QString &section)
    : QObject(window), m_window(window), m_section(section)
{
    window->installEventFilter(this);
}

QString FormPlacement::fileName()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation);
    return QDir(dir).filePath(QStringLiteral("posicion-sms.ini"));
}

void FormPlacement::restore()
{
    QSettings ini(fileName(), QSettings::IniFormat);
    ini.beginGroup(m_section);
    // A section never saved restores nothing; the window keeps its present place.
    if (!ini.contains(QStringLiteral("Left")))
        return;
    const int left = ini.value(QStringLiteral("Left")).toInt();
    const int top = ini.value(QStringLiteral("Top")).toInt();
    QRect area(left, top, m_window->width(), m_window->height()); // the client area
    // A window of fixed height keeps it; otherwise the saved height, or the present one when none
    // is saved, is held to the window's limits: 900 with limits 200 to 600 gives 600.
    if (m_window->minimumHeight() != m_window->maximumHeight()) {
        const int height = ini.value(QStringLiteral("Height"), m_window->height()).toInt();
        area.setHeight(qBound(m_window->minimumHeight(), height, m_window->maximumHeight()));
    }
    // A place on a screen that is no longer there is not restored.
    const QScreen *screen = QGuiApplication::screenAt(area.topLeft() + QPoint(8, 8));
    if (!screen)
        return;
    m_window->setGeometry(area);
}

void FormPlacement::save()
{
    QSettings ini(fileName(), QSettings::IniFormat);
    ini.beginGroup(m_section);
    // The client area's place, the one restore() sets: the frame's place would put the window
    // a title bar's height higher at each opening.
    const QPoint pos = m_window->geometry().topLeft();
    ini.setValue(QStringLiteral("Left"), pos.x());
    ini.setValue(QStringLiteral("Top"), pos.y());
    ini.setValue(QStringLiteral("Width"), m_window->width());
    ini.setValue(QStringLiteral("Height"), m_window->height());
    ini.endGroup();
    ini.sync();
}

bool FormPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Show && !m_restored) {
            m_restored = true;
            restore();
        } else if (event->type() == QEvent::Close || event->type() == QEvent::Hide) {
            // Both a Hide and a Close save, so a window hidden and then closed writes the same
            // values twice.
            if (m_restored)
                save();
        }
    }
    return false;
}

} // namespace pulsara
