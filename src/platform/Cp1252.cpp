/*
 * Converts between Windows-1252 bytes and QString, one byte per character. Bytes below 0x80 and
 * from 0xA0 up equal their code point. Only 0x80..0x9F go through kHigh. byteFor reverses that
 * with a linear search, which encode, canEncode and filter all share.
 */
#include "platform/Cp1252.h"

#include <array>

namespace pulsara::cp1252
{

namespace
{

// 0x80..0x9F; the undefined positions keep their C1 control.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int byteFor(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    // -1 marks a character outside the code page; encode turns it into '?', and filter drops it.
    return -1;
}

} // namespace

QString decode(const char *data, int size)
{
    // The output length always equals the input length, so the loop writes each slot exactly once.
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (int i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        // A byte in 0x80..0x9F indexes kHigh by its offset: 0x85 reads kHigh[5].
        dst[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), int(bytes.size()));
}

QByteArray encode(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    char *dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteFor(text[i].unicode());
        dst[i] = b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

bool canEncode(QChar c)
{
    return byteFor(c.unicode()) >= 0;
}

bool canEncode(const QString &text)
{
    for (QChar c : text)
        if (!canEncode(c))
            return false;
    return true;
}

QString filter(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (canEncode(c))
            out.append(c);
    return out;
}

} // namespace pulsara::cp1252
