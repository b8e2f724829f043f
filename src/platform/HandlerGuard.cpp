/*
 * Runs each handler inside a try block that turns an escaping IoError, Error, bad_alloc or
 * standard exception into the standard error box, counting nested runs in s_depth.
 */
#include "platform/HandlerGuard.h"

#include "platform/IoError.h"

#include <QDir>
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

void HandlerGuard::run(QWidget *parent, const std::function<void()> &handler, ErrorFile file)
{
    ++s_depth;
    try {
        handler();
    } catch (const IoError &e) {
        // IoError is caught ahead of Error, its base; the path is added only when asked for and
        // known.
        if (file == ErrorFile::Named && !e.file().isEmpty())
            boxes::standardError(parent,
                                 e.text() + QLatin1Char('\n') + QDir::toNativeSeparators(e.file()));
        else
            boxes::standardError(parent, e.text());
    } catch (const Error &e) {
        boxes::standardError(parent, e.text());
    } catch (const std::bad_alloc &) {
        boxes::standardError(parent, kOutOfMemory);
    } catch (const std::exception &e) {
        boxes::standardError(parent, QString::fromLocal8Bit(e.what()));
    }
    // The callback fires only when the count falls back to zero.
    if (--s_depth == 0 && idleCallback())
        idleCallback()();
}

} // namespace pulsara
