/*
 * Turns the network module's success flag and error text into a thrown Error, and builds form
 * bodies by percent-encoding bytes.
 */
#include "platform/HttpPost.h"

#include "platform/Error.h"
#include "platform/NetworkModule.h"

namespace pulsara
{

namespace
{

void appendEncoded(QByteArray &out, const QByteArray &bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const auto b = static_cast<uchar>(ch);
        // Bytes are compared as unsigned, so every byte above 0x7F goes to the percent branch.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == '*' || b == '-' || b == '.' || b == '_') {
            out += char(b);
        } else if (b == ' ') {
            out += '+';
        } else {
            // Two uppercase hex digits, high half first: '&' (0x26) becomes %26, byte 0xE9 becomes
            // %E9.
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
}

} // namespace

QByteArray postForm(const QUrl &url, const QByteArray &body, const QString &contentType,
                    int timeoutMs, PostAbort *abort)
{
    QByteArray answer;
    QString error;
    if (!network::module().postForm(url, body, contentType, timeoutMs, abort, answer, error))
        throw Error(error);
    return answer;
}

QByteArray httpGet(const QUrl &url, const QList<QByteArray> &extraCaCertificates, int timeoutMs,
                   PostAbort *abort)
{
    QByteArray answer;
    QString error;
    if (!network::module().httpGet(url, extraCaCertificates, timeoutMs, abort, answer, error))
        throw Error(error);
    return answer;
}

QByteArray formUrlEncode(const QList<QPair<QByteArray, QByteArray>> &fields)
{
    QByteArray out;
    bool first = true;
    for (const auto &field : fields) {
        // The '&' goes before every pair but the first; an empty list gives an empty body, and a
        // pair with an empty name and value still gives "=".
        if (!first)
            out += '&';
        first = false;
        appendEncoded(out, field.first);
        out += '=';
        appendEncoded(out, field.second);
    }
    return out;
}

} // namespace pulsara
