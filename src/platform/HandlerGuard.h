#pragma once

#include "platform/Error.h"
#include "platform/MessageBoxes.h"

#include <functional>

class QWidget;

// Every handler runs through runHandler: an error it does not catch itself is shown in
// the standard error box and the program goes on. Errors never cross the event loop.
namespace pulsara
{

// Whether the box names the file of a run-time I/O error on a second line.
enum class ErrorFile { Unnamed, Named };

class HandlerGuard
{
public:
    // How many handlers are running now, counting the ones that wait in a nested loop.
    static int depth() { return s_depth; }
    // Called each time the outermost running handler has returned.
    static void setIdleCallback(std::function<void()> callback);

    static void run(QWidget *parent, const std::function<void()> &handler,
                    ErrorFile file = ErrorFile::Unnamed);

private:
    static int s_depth;
};

inline void runHandler(QWidget *parent, const std::function<void()> &handler,
                       ErrorFile file = ErrorFile::Unnamed)
{
    HandlerGuard::run(parent, handler, file);
}

// A slot that runs one of the window's handlers through the guard.
template <typename Window> auto guarded(Window *window, void (Window::*handler)())
{
    return [window, handler] { runHandler(window, [window, handler] { (window->*handler)(); }); };
}

} // namespace pulsara
