#include "shell/FocoVisible.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace pulsara
{

FocoVisible::FocoVisible(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

FocoVisible::~FocoVisible()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool FocoVisible::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
        return false;
    // The window's mark that the focus came by the keyboard, which the style draws the
    // focus by; Qt takes it off when a window is activated or clicked.
    QWidget *ventana = static_cast<QWidget *>(watched)->window();
    if (!ventana->testAttribute(Qt::WA_KeyboardFocusChange)) {
        ventana->setAttribute(Qt::WA_KeyboardFocusChange);
        ventana->update();
    }
    return false;
}

} // namespace pulsara
