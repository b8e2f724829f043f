/*
 * Runs the exit and enter handlers of watched controls as the focus moves inside one window,
 * listening to the application's focus changes. A focused widget counts as the nearest watched
 * ancestor below the window, or as no control when there is none.
 */
#include "shell/FocusTracker.h"

#include <QApplication>
#include <QWidget>

namespace pulsara
{

FocusTracker::FocusTracker(QWidget *window) : QObject(window), m_window(window)
{
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { focusChanged(now); });
}

void FocusTracker::watch(QWidget *control, std::function<void()> onEnter,
                         std::function<void()> onExit)
{
    m_handlers.insert(control, Handlers{std::move(onEnter), std::move(onExit)});
}

QWidget *FocusTracker::controlOf(QWidget *w) const
{
    for (; w && w != m_window; w = w->parentWidget())
        if (m_handlers.contains(w))
            return w;
    return nullptr;
}

void FocusTracker::focusChanged(QWidget *now)
{
    if (!now || now->window() != m_window)
        return;
    QWidget *control = controlOf(now);
    if (control == m_active)
        return;
    // m_active is updated before any handler runs, so a handler that moves the focus again finds
    // the new control already active.
    QPointer<QWidget> previous = m_active;
    m_active = control;
    if (previous) {
        const auto it = m_handlers.constFind(previous);
        if (it != m_handlers.constEnd() && it->exit)
            it->exit();
    }
    if (control) {
        const auto it = m_handlers.constFind(control);
        if (it != m_handlers.constEnd() && it->enter)
            it->enter();
    }
}

} // namespace pulsara
