// The mail server's reply parser against any bytes, fed in pieces of the sizes the input's
// first byte picks: it never crashes, and what it holds stays bounded whatever arrives.
#include "platform/MailFormat.h"
#include "platform/ShownText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pulsara;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = size_t(data[0]) + 1;
    ++data;
    --size;
    mail::ReplyParser parser;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        parser.feed(QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(n)));
        while (parser.hasReply()) {
            const mail::Reply reply = parser.takeReply();
            if (reply.code < 200 || reply.code > 599 || reply.lines.isEmpty())
                abort();
            if (reply.lines.size() > mail::ReplyParser::kMaxLines)
                abort();
            for (const QByteArray &line : reply.lines)
                if (line.size() > mail::ReplyParser::kMaxLineLength)
                    abort();
            (void)reply.text();
            // What the user is shown stays within its bounds.
            const QString shown = shownText(reply.text(), mail::kShownLines, mail::kShownChars);
            if (shown.size() > mail::kShownChars + 1 ||
                shown.count(QLatin1Char('\n')) >= mail::kShownLines)
                abort();
        }
        if (parser.hasError())
            break;
    }
    return 0;
}
