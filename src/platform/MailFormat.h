#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace pulsara
{

// The outgoing mail record: sender, recipients and the body's lines.
struct PostMessage {
    QString fromAddress;
    QString fromName;
    QStringList toAddress;
    QStringList toCarbonCopy;
    QStringList toBlindCarbonCopy;
    // Kept for the record's shape only: the client sends no attachments and refuses a
    // message that names any.
    QStringList attachments;
    QStringList body;

    // Empties the three recipient lists and the attachment list.
    void clearLists();
};

// The pure parts of a mail exchange: the mail's wire form and the reading of server replies.
namespace mail
{

// True when the text can stand as an address in a mail command and a header: printable
// US-ASCII without space, '<' or '>'. Anything else could change the command or the header
// it goes into.
bool isSafeAddress(const QString &address);
// True when the text can follow a command word: US-ASCII without control characters.
bool isSafeCommandArgument(const QString &argument);

// RFC 2045 quoted-printable of the given bytes. Every "\r\n" pair is a line break and stays
// one; any other byte that is not printable US-ASCII (a lone CR or LF included), '=', and a
// space or tab before a line end are encoded. Output lines are at most 76 characters, soft
// breaks included, and are separated by "\r\n".
QByteArray quotedPrintable(const QByteArray &bytes);

// RFC 2047 "Q" encoded words (charset windows-1252) for the given text, each at most
// maxWordLength characters long, separated by "\r\n " (a folded header line).
QByteArray encodedWords(const QString &text, int maxWordLength = 70);

// The display-name part of an address header: empty for an empty name; the name as it is
// when it is made of atoms; a quoted string when it holds specials; encoded words when it
// holds anything outside printable US-ASCII or would be too long for a header line.
QByteArray displayName(const QString &name);

// "Sun, 13 Dec 2026 08:34:56 +0000": English names, the time's own UTC offset.
QByteArray rfc5322Date(const QDateTime &when);

// A new, unique "<...@domain>" identifier; the domain is the address's, when it has a usable one.
QByteArray newMessageId(const QString &fromAddress);

// Doubles the dot that begins any line ("\r\n" separated), as the mail transfer requires.
QByteArray dotStuff(const QByteArray &content);

// The whole mail, headers and quoted-printable body, CR LF line ends, before dot-stuffing.
QByteArray renderMessage(const PostMessage &message, const QDateTime &date,
                         const QByteArray &messageId);

// What goes on the wire after the server's go-ahead for the data: the dot-stuffed mail and
// the closing ".\r\n".
QByteArray dataBlock(const QByteArray &renderedMessage);

// One reply of the server: its code and its lines as received, without the line ends.
struct Reply {
    int code = 0;
    QByteArrayList lines;

    bool isPositive() const { return code >= 200 && code < 300; }
    // The lines as text, one per line ("550 5.1.1 Unknown user").
    QString text() const;
};

// How much of a server's reply the user is shown (see shownText).
constexpr int kShownLines = 5;
constexpr int kShownChars = 400;

// Collects the bytes the server sends and cuts whole replies out of them, however the bytes
// were split; multi-line replies ("250-...", "250 ...") become one reply. A line longer than
// kMaxLineLength or a reply of more than kMaxLines lines is an error, so what the parser
// holds stays bounded whatever the server sends.
class ReplyParser
{
public:
    // RFC 5321 allows 512 characters a line; a margin for servers that say more.
    static constexpr int kMaxLineLength = 4096; // line end excluded
    static constexpr int kMaxLines = 100;

    void feed(const QByteArray &bytes);
    bool hasReply() const { return !m_ready.isEmpty(); }
    int replyCount() const { return int(m_ready.size()); }
    Reply takeReply();
    // Set once the server has sent something that is not a reply; nothing after it counts.
    bool hasError() const { return m_error; }
    void clear();

private:
    void parseLine(const QByteArray &line);

    QByteArray m_buffer;
    Reply m_partial;
    QList<Reply> m_ready;
    bool m_error = false;
};

} // namespace mail
} // namespace pulsara
