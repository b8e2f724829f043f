#include "shell/HintTracker.h"

#include "shell/Hints.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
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
    default:
        break;
    }
    return false;
}

void HintTracker::update()
{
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
