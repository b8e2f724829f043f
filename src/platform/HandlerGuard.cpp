#include "platform/HandlerGuard.h"

#include <QWidget>
#include <exception>

namespace pulsara
{

int HandlerGuard::s_depth = 0;

namespace
{
std::function<void()> &idleCallback()
{
    static std::function<void()> callback;
    return callback;
}
} // namespace

void HandlerGuard::setIdleCallback(std::function<void()> callback)
{
    idleCallback() = std::move(callback);
}

void HandlerGuard::run(QWidget *parent, const std::function<void()> &handler)
{
    ++s_depth;
    try {
        handler();
    } catch (const Error &e) {
        boxes::standardError(parent, e.text());
    } catch (const std::bad_alloc &) {
        boxes::standardError(parent, kOutOfMemory);
    } catch (const std::exception &e) {
        boxes::standardError(parent, QString::fromLocal8Bit(e.what()));
    }
    if (--s_depth == 0 && idleCallback())
        idleCallback()();
}

} // namespace pulsara
