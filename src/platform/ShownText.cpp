#include "platform/ShownText.h"

#include <algorithm>

namespace pulsara
{

namespace
{

// Ends a line: LF, and the breaks a text may carry from elsewhere (CR, VT, FF, NEL, the
// Unicode line and paragraph separators).
bool endsLine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Would move or hide what is around it: the other control characters and the direction
// overrides and isolates.
bool shownAsSpace(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString shownText(QStringView text, int maxLines, int maxChars)
{
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size(), maxChars) + 1);
    int lines = 1;
    bool cut = false;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        if (shown.size() >= maxChars) {
            cut = true;
            break;
        }
        const char16_t c = text[i].unicode();
        if (!endsLine(c)) {
            shown += shownAsSpace(c) ? QChar(u' ') : QChar(c);
            continue;
        }
        // CR LF is one break, and a break that ends the text cuts nothing.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if (i + 1 == text.size())
            break;
        if (lines == maxLines) {
            cut = true;
            break;
        }
        ++lines;
        shown += QLatin1Char('\n');
    }
    if (cut) {
        shown.truncate(std::min<qsizetype>(shown.size(), maxChars));
        while (shown.endsWith(QLatin1Char('\n')))
            shown.chop(1);
        // Never leave half of a surrogate pair at the end.
        if (!shown.isEmpty() && shown.back().isHighSurrogate())
            shown.chop(1);
        shown += QChar(0x2026);
    }
    return shown;
}

} // namespace pulsara
