#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Entry and exit handlers for the controls of one window. A control is entered when it
// becomes the window's active control and left when another control of the same window
// takes its place; switching to another window and back enters and leaves nothing, so a
// field keeps its highlight while a dialog is open over it.
namespace pulsara
{

class FocusTracker : public QObject
{
    Q_OBJECT
public:
    explicit FocusTracker(QWidget *window);
    void watch(QWidget *control, std::function<void()> onEnter, std::function<void()> onExit);

private:
    struct Handlers {
        std::function<void()> enter;
        std::function<void()> exit;
    };
    void focusChanged(QWidget *now);
    QWidget *controlOf(QWidget *w) const;

    QWidget *m_window;
    QHash<QWidget *, Handlers> m_handlers;
    QPointer<QWidget> m_active;
};

} // namespace pulsara
