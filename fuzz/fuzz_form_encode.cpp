// The web gateway's form encoder against any names and values: its output holds only the
// characters a form may carry, and decodes back to the fields it was given.
#include "platform/HttpPost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pulsara;

namespace
{

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray decode(const QByteArray &s)
{
    QByteArray out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%') {
            if (i + 2 >= s.size())
                abort();
            const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi < 0 || lo < 0)
                abort();
            out += char(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input is split into fields at each 0xFF byte: name, value, name, value...
    QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\xff');
    if (parts.size() % 2 != 0)
        parts << QByteArray();
    QList<QPair<QByteArray, QByteArray>> fields;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        fields << qMakePair(parts[i], parts[i + 1]);

    const QByteArray encoded = formUrlEncode(fields);
    for (char c : encoded) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '*' || c == '-' || c == '.' || c == '_' ||
                        c == '+' || c == '%' || c == '&' || c == '=';
        if (!ok)
            abort();
    }
    const QList<QByteArray> pairs = encoded.split('&');
    if (fields.isEmpty())
        return encoded.isEmpty() ? 0 : (abort(), 0);
    if (pairs.size() != fields.size())
        abort();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const qsizetype eq = pairs[i].indexOf('=');
        if (eq < 0 || decode(pairs[i].left(eq)) != fields[i].first ||
            decode(pairs[i].mid(eq + 1)) != fields[i].second)
            abort();
    }
    return 0;
}
