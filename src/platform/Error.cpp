#include "platform/Error.h"

namespace pulsara
{

qint32 toInt32(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // toLongLong accepts surrounding white space; a setting must be the number alone.
    const bool clean = !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace();
    if (!ok || !clean || value < INT32_MIN || value > INT32_MAX)
        throw ConvertError(text);
    return static_cast<qint32>(value);
}

} // namespace pulsara
