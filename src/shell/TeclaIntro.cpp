/*
 * Installs an application-wide event filter that turns a bare Return or Enter press on a focused,
 * enabled, visible push button into a click. Every other key or target passes on untouched.
 */
#include "shell/TeclaIntro.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace pulsara
{

TeclaIntro::TeclaIntro(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

TeclaIntro::~TeclaIntro()
{
    // qApp is null once the application object is gone, so a filter that outlives it skips the
    // removal.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TeclaIntro::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *tecla = static_cast<QKeyEvent *>(event);
    if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
        return false;
    // Any modifier other than the keypad one, such as Shift+Enter, leaves the key to the window.
    if (tecla->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto *boton = qobject_cast<QPushButton *>(watched);
    if (!boton || !boton->hasFocus() || !boton->isEnabled() || !boton->isVisible())
        return false;
    // A held key presses once.
    if (!tecla->isAutoRepeat())
        boton->click();
    // An auto-repeat is swallowed too, so it neither clicks again nor reaches the window.
    return true;
}

} // namespace pulsara
