/*
 * Builds an outgoing plain-text mail as SMTP-ready bytes and reads the server's replies.
 * renderMessage writes the headers, with display names as atoms, quoted strings or RFC 2047
 * encoded words, and a quoted-printable Windows-1252 body; dataBlock then dot-stuffs that text and
 * appends the closing dot line. ReplyParser takes received bytes in any chunks through feed and
 * groups continuation lines of one code into a Reply. It queues finished replies for takeReply
 * until clear resets it.
 */
#include "platform/MailFormat.h"

#include "platform/Cp1252.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <atomic>
#include <cstring>

namespace pulsara
{

// Empties the recipient lists and attachments; sender, name and body stay.
void PostMessage::clearLists()
{
    toAddress.clear();
    toCarbonCopy.clear();
    toBlindCarbonCopy.clear();
    attachments.clear();
}

namespace mail
{

namespace
{

constexpr char kHex[] = "0123456789ABCDEF";
// RFC 2047: a line of a header field that holds encoded words is at most 76 characters.
constexpr int kEncodedLineLimit = 76;
// RFC 5322: the recommended line length of a header field.
constexpr int kHeaderLineLimit = 78;
// RFC 5322: the hard limit of a line, CR LF excluded.
constexpr int kHardLineLimit = 998;

void appendHex(QByteArray &out, uchar b)
{
    out += '=';
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
}

// Encodes one line that carries no CR LF, inserting "=\r\n" soft breaks; a space or tab at the
// line's end is hex-encoded so trailing blanks are kept.
void encodeQpLine(const QByteArray &line, QByteArray &out)
{
    // Room for the soft break's '=': a piece that is not the line's last must end by column 75.
    constexpr int kMaxLine = 76;
    int column = 0;
    QByteArray piece;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto b = static_cast<uchar>(line[i]);
        const bool last = i == line.size() - 1;
        piece.clear();
        if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last))
            piece += char(b);
        else
            appendHex(piece, b);
        // A non-last piece must end by column 75: at column 74 the three-byte "=E9" gives 77, over
        // 75, so the break comes first.
        if (column + piece.size() > (last ? kMaxLine : kMaxLine - 1)) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += int(piece.size());
    }
}

bool isAtext(uchar c)
{
    // The zero test keeps strchr from matching the string's terminator.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
}

// Atoms separated by single spaces: needs no quoting.
bool isAtomPhrase(const QByteArray &text)
{
    if (text.isEmpty() || text.startsWith(' ') || text.endsWith(' ') || text.contains("  "))
        return false;
    for (char c : text)
        if (c != ' ' && !isAtext(uchar(c)))
            return false;
    return true;
}

qsizetype lastLineLength(const QByteArray &text)
{
    const qsizetype nl = text.lastIndexOf("\r\n");
    // Length after the last CR LF: for "To: a,\r\n b" the break sits at 6, so 10 - 6 - 2 = 2.
    return nl < 0 ? text.size() : text.size() - nl - 2;
}

// "Name: a, b, c" folded after a comma when a line would grow past the recommended length.
QByteArray addressListField(const char *name, const QStringList &addresses)
{
    QByteArray field = name;
    field += ':';
    bool first = true;
    for (const QString &address : addresses) {
        if (address.isEmpty())
            continue;
        const QByteArray bytes = address.toLatin1();
        if (!first)
            field += ',';
        // The 1 counts the space before the address; a line of 70 plus a 10-byte address gives 81,
        // over 78, so the field folds before it.
        if (!first && lastLineLength(field) + 1 + bytes.size() > kHeaderLineLimit)
            field += "\r\n";
        field += ' ';
        field += bytes;
        first = false;
    }
    // With no non-empty address the field is left out entirely.
    return first ? QByteArray() : field + "\r\n";
}

bool hasAnyAddress(const QStringList &addresses)
{
    for (const QString &address : addresses)
        if (!address.isEmpty())
            return true;
    return false;
}

} // namespace

// Rejects controls, space, anything outside ASCII and angle brackets, so an address placed in
// <...> cannot close it or break the line.
bool isSafeAddress(const QString &address)
{
    for (QChar c : address) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7F || u == '<' || u == '>')
            return false;
    }
    return true;
}

// Unlike addresses, space and angle brackets pass; only controls, CR and LF among them, and
// non-ASCII are refused.
bool isSafeCommandArgument(const QString &argument)
{
    for (QChar c : argument) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x7F)
            return false;
    }
    return true;
}

QByteArray quotedPrintable(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 4);
    qsizetype start = 0;
    while (true) {
        // Only CR LF splits lines; a bare LF stays inside a line and is written as =0A.
        const qsizetype end = bytes.indexOf("\r\n", start);
        encodeQpLine(bytes.mid(start, end < 0 ? -1 : end - start), out);
        if (end < 0)
            break;
        out += "\r\n";
        start = end + 2;
    }
    return out;
}

QByteArray encodedWords(const QString &text, int maxWordLength)
{
    static const QByteArray prefix = "=?windows-1252?Q?";
    static const QByteArray suffix = "?=";
    // The prefix is 17 bytes and the suffix 2, so a limit of 75 leaves 56 bytes of encoded text
    // per word, and never fewer than 3, one "=XX".
    const qsizetype room = std::max<qsizetype>(3, maxWordLength - prefix.size() - suffix.size());

    QByteArrayList words;
    QByteArray current;
    QByteArray token;
    for (char ch : cp1252::encode(text)) {
        const auto b = static_cast<uchar>(ch);
        token.clear();
        // RFC 2047 5(3): in a phrase only letters, digits and "!*+-/" stand for themselves.
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            (b != 0 && std::strchr("!*+-/", b) != nullptr))
            token += char(b);
        else if (b == ' ')
            token += '_';
        else
            appendHex(token, b);
        // A token is never split: the word is closed before the token that would overflow it.
        if (current.size() + token.size() > room) {
            words << prefix + current + suffix;
            current.clear();
        }
        current += token;
    }
    if (!current.isEmpty())
        words << prefix + current + suffix;
    // Each word after the first starts a folded header line; empty text gives an empty result.
    return words.join("\r\n ");
}

QByteArray displayName(const QString &name)
{
    // A blank name returns nothing, so renderMessage writes the address alone.
    if (name.trimmed().isEmpty())
        return {};
    // A literal "=?" would read as the start of an encoded word, so such a name is encoded too.
    if (isSafeCommandArgument(name) && !name.contains(QLatin1String("=?"))) {
        const QByteArray ascii = name.toLatin1();
        QByteArray phrase;
        // Atoms with single spaces go bare; anything else becomes a quoted string with a backslash
        // before each '\' and '"'.
        if (isAtomPhrase(ascii)) {
            phrase = ascii;
        } else {
            phrase = "\"";
            for (char c : ascii) {
                if (c == '\\' || c == '"')
                    phrase += '\\';
                phrase += c;
            }
            phrase += '"';
        }
        // Leave room for "From: " and the address on the same line.
        if (phrase.size() <= kHardLineLimit - 200)
            return phrase;
    }
    return encodedWords(name);
}

QByteArray rfc5322Date(const QDateTime &when)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = when.date();
    const QTime time = when.time();
    // Offset in minutes: three and a half hours west of UTC gives -210 and the zone "-0330".
    const int offset = when.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    // Qt numbers weekdays from 1 for Monday, hence the minus one into days.
    return QString::asprintf("%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", days[date.dayOfWeek() - 1],
                             date.day(), months[date.month() - 1], date.year(), time.hour(),
                             time.minute(), time.second(), offset < 0 ? '-' : '+', absOffset / 60,
                             absOffset % 60)
        .toLatin1();
}

QByteArray newMessageId(const QString &fromAddress)
{
    static std::atomic<quint64> counter{0};
    static const QRegularExpression dotAtom(
        QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*$"));

    const qsizetype at = fromAddress.lastIndexOf(QLatin1Char('@'));
    QString domain = at < 0 ? QString() : fromAddress.mid(at + 1);
    // The domain after the last '@' is kept only when it is a dot-atom of at most 200 characters;
    // otherwise localhost is used.
    if (domain.size() > 200 || !dotAtom.match(domain).hasMatch())
        domain = QStringLiteral("localhost");
    // Milliseconds, a process-wide counter and 16 random hex digits; the atomic counter keeps two
    // ids made in the same millisecond apart.
    const QString left =
        QStringLiteral("%1.%2.%3")
            .arg(QDateTime::currentMSecsSinceEpoch())
            .arg(++counter)
            .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    return '<' + left.toLatin1() + '@' + domain.toLatin1() + '>';
}

QByteArray dotStuff(const QByteArray &content)
{
    QByteArray out;
    out.reserve(content.size() + 16);
    bool lineStart = true;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (lineStart && c == '.')
            out += '.';
        out += c;
        // Only a CR LF pair starts a line, so a dot after a bare LF is left alone; ".x\r\n.y"
        // becomes "..x\r\n..y".
        lineStart = c == '\n' && i > 0 && content[i - 1] == '\r';
    }
    return out;
}

QByteArray renderMessage(const PostMessage &message, const QDateTime &date,
                         const QByteArray &messageId)
{
    QByteArray out;
    out += "Date: " + rfc5322Date(date) + "\r\n";

    const QByteArray address = '<' + message.fromAddress.toLatin1() + '>';
    QByteArray from = "From: " + displayName(message.fromName);
    // The From line is longer than "From: " only when a display name was written; the address then
    // follows on the same line if it fits within 76 columns, or else on a folded line.
    if (from.size() > 6) {
        const bool fits = lastLineLength(from) + 1 + address.size() <= kEncodedLineLimit;
        from += fits ? " " : "\r\n ";
    }
    out += from + address + "\r\n";

    // Blind copies are given no header.
    out += addressListField("To", message.toAddress);
    if (hasAnyAddress(message.toCarbonCopy))
        out += addressListField("Cc", message.toCarbonCopy);
    out += "Message-ID: " + messageId + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=windows-1252\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n";
    out += "\r\n";

    const QByteArray body =
        quotedPrintable(cp1252::encode(message.body.join(QLatin1String("\r\n"))));
    // An empty body leaves just the blank line that ends the headers.
    if (!body.isEmpty())
        out += body + "\r\n";
    return out;
}

QByteArray dataBlock(const QByteArray &renderedMessage)
{
    QByteArray block = dotStuff(renderedMessage);
    // The dot line must start a line of its own; an empty message gives ".\r\n" alone.
    if (!block.isEmpty() && !block.endsWith("\r\n"))
        block += "\r\n";
    block += ".\r\n";
    return block;
}

QString Reply::text() const
{
    // Joins the reply's lines with LF and decodes them from Windows-1252.
    return cp1252::decode(lines.join('\n'));
}

void ReplyParser::feed(const QByteArray &bytes)
{
    // After an error every feed is ignored until clear.
    if (m_error)
        return;
    m_buffer += bytes;
    qsizetype start = 0;
    qsizetype end;
    while ((end = m_buffer.indexOf('\n', start)) >= 0) {
        qsizetype length = end - start;
        // A trailing CR is dropped; a bare LF ends a line too.
        if (length > 0 && m_buffer.at(end - 1) == '\r')
            --length;
        if (length > kMaxLineLength) {
            m_error = true;
        } else {
            parseLine(m_buffer.mid(start, length));
        }
        start = end + 1;
        if (m_error) {
            m_buffer.clear();
            return;
        }
    }
    // The unfinished tail stays for the next feed.
    m_buffer.remove(0, start);
    // The start of a line, CR included, that is already too long to be one.
    if (m_buffer.size() > kMaxLineLength + 1) {
        m_error = true;
        m_buffer.clear();
    }
}

void ReplyParser::parseLine(const QByteArray &line)
{
    const auto digit = [&](int i) { return line[i] >= '0' && line[i] <= '9'; };
    // A line needs a first digit from 2 to 5 and two more digits; "250" alone counts as a final
    // line.
    if (line.size() < 3 || line[0] < '2' || line[0] > '5' || !digit(1) || !digit(2)) {
        m_error = true;
        return;
    }
    const char separator = line.size() > 3 ? line[3] : ' ';
    if (separator != ' ' && separator != '-') {
        m_error = true;
        return;
    }
    const int code = line.left(3).toInt();
    // Continuation lines must keep the code: "250-a" then "354 b" is an error, while "250-a" then
    // "250 b" gives one reply of two lines.
    if (!m_partial.lines.isEmpty() && m_partial.code != code) {
        m_error = true;
        return;
    }
    m_partial.code = code;
    m_partial.lines << line;
    if (separator == ' ') {
        m_ready << m_partial;
        m_partial = Reply();
    } else if (m_partial.lines.size() >= kMaxLines) {
        m_error = true;
    }
}

Reply ReplyParser::takeReply()
{
    // With nothing ready a default Reply comes back.
    return m_ready.isEmpty() ? Reply() : m_ready.takeFirst();
}

void ReplyParser::clear()
{
    m_buffer.clear();
    m_partial = Reply();
    m_ready.clear();
    // Clears the error too, so the parser can be used again.
    m_error = false;
}

} // namespace mail
} // namespace pulsara
