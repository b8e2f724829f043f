#include "shell/HintTracker.h"

#include "shell/Hints.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace pulsara
{

HintTracker::HintTracker(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

HintTracker::~HintTracker()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool HintTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
        if (watched->isWidgetType())
            update();
        break;
    case QEvent::Show:
        // A menu opened from the keyboard or with the pointer.
        if (qobject_cast<QMenu *>(watched)) {
            m_menu = static_cast<QWidget *>(watched);
            setHint(QString());
        }
        break;
    case QEvent::Hide:
        if (watched == m_menu)
            m_menu = nullptr;
        break;
    default:
        break;
    }
    return false;
}

void HintTracker::update()
{
    // While a menu is open the hint is its highlighted item's, and no item has one.
    if (m_menu && m_menu->isVisible()) {
        setHint(QString());
        return;
    }
    const QWidget *under = QApplication::widgetAt(QCursor::pos());
    setHint(under ? hints::longHintFor(under) : QString());
}

void HintTracker::setHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    emit hintChanged(m_hint);
}

} // namespace pulsara
