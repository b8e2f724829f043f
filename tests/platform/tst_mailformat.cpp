/*
 * Exercises the mail formatting helpers that turn a message into seven-bit SMTP text:
 * quoted-printable bodies, display names and encoded words, dates, message identifiers, dot
 * stuffing, whole-message rendering, SMTP reply parsing, shown-text trimming and address checks.
 * Most tests are data-driven: each _data slot adds columns and rows, and its partner slot fetches
 * one row and compares the function's output with the expected bytes. Round-trip tests undo the
 * output with the local decodeQp helper, or hand the rendered message to test::parseMail and
 * compare what it reads back with the input. The helpers below read the JSON object parseMail
 * returns, whose headers member is an array of [name, value] pairs.
 */
#include "platform/MailFormat.h"
#include "platform/ShownText.h"

#include "LoopbackServers.h"
#include "platform/Cp1252.h"

#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>
#include <QtTest>

using namespace pulsara;

namespace
{

// Reverses quoted-printable: soft breaks vanish, =XX becomes the byte.
QByteArray decodeQp(const QByteArray &encoded)
{
    QByteArray out;
    // Walks the input once. A literal byte is copied. An '=' starts either a soft break or an
    // escape, and both span two more bytes, so the index skips those two and the loop's own
    // increment moves past them.
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '=') {
            out += encoded[i];
        } else if (encoded.mid(i + 1, 2) == "\r\n") {
            // A soft break adds nothing. For "a=\r\nb" the '=' sits at index 1, i becomes 3, and
            // the loop's ++i lands on 'b' at index 4.
            i += 2;
        } else {
            // The two hex digits become one byte, so "=3D" yields '='. toInt gives 0 when the two
            // characters are not hex.
            out += char(encoded.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// Length in bytes of the longest line, not counting its line end. The text is split on LF and a CR
// left at a piece's end is not counted, so "abc\r\nde" gives 3. Used to hold encoded text to 76
// columns and whole messages to 998.
int longestLine(const QByteArray &bytes)
{
    int longest = 0;
    for (const QByteArray &line : bytes.split('\n'))
        longest = std::max(longest, int(line.size()) - (line.endsWith('\r') ? 1 : 0));
    return longest;
}

// Value of the first header whose name matches case-insensitively in parseMail's [name, value]
// pairs, or an empty string when none does.
QString headerValue(const QJsonObject &parsed, const QString &name)
{
    for (const QJsonValue &pair : parsed.value(QLatin1String("headers")).toArray())
        if (pair.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair.toArray().at(1).toString();
    return {};
}

// Header names in the order parseMail reports them, duplicates included, so a test can check both
// which headers exist and their order.
QStringList headerNames(const QJsonObject &parsed)
{
    QStringList names;
    for (const QJsonValue &pair : parsed.value(QLatin1String("headers")).toArray())
        names << pair.toArray().at(0).toString();
    return names;
}

} // namespace

class TstMailFormat : public QObject
{
    Q_OBJECT

private slots:
    void quotedPrintableExactForms_data();
    void quotedPrintableExactForms();
    void quotedPrintableLongLines_data();
    void quotedPrintableLongLines();
    void displayNameForms_data();
    void displayNameForms();
    void encodedWordsStayShortAndDecode();
    void dateIsEnglishWithOffset_data();
    void dateIsEnglishWithOffset();
    void messageIdsAreUniqueAndWellFormed();
    void dotStuffing_data();
    void dotStuffing();
    void renderedMailReadsBackWithoutDefects_data();
    void renderedMailReadsBackWithoutDefects();
    void replyParser_data();
    void replyParser();
    void shownText_data();
    void shownText();
    void addressAndArgumentSafety_data();
    void addressAndArgumentSafety();
};

// Each row pairs raw bytes with the exact quoted-printable text expected: which bytes stay
// literal, which become =XX, and where the 76-column soft break falls.
void TstMailFormat::quotedPrintableExactForms_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("printable ascii stays")
        << QByteArray("Hola, que tal?") << QByteArray("Hola, que tal?");
    QTest::newRow("equals sign encoded") << QByteArray("a=b") << QByteArray("a=3Db");
    QTest::newRow("8-bit bytes encoded") << QByteArray("caf\xE9 \x80") << QByteArray("caf=E9 =80");
    // Whitespace is escaped only where it ends a line, here at the end of the input, because a
    // space or tab before a line end may be stripped in transit. Spaces inside the line stay
    // literal.
    QTest::newRow("inner spaces kept, trailing space encoded")
        << QByteArray("a b ") << QByteArray("a b=20");
    QTest::newRow("trailing tab encoded") << QByteArray("a\t") << QByteArray("a=09");
    QTest::newRow("space before a line break encoded")
        << QByteArray("a \r\nb") << QByteArray("a=20\r\nb");
    QTest::newRow("CR LF stays a line break")
        << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    // Only a CR LF pair is a line break. A lone LF or CR is data and is escaped, so decoding
    // brings back the same bytes.
    QTest::newRow("lone LF encoded") << QByteArray("a\nb") << QByteArray("a=0Ab");
    QTest::newRow("lone CR encoded") << QByteArray("a\rb") << QByteArray("a=0Db");
    QTest::newRow("control and DEL encoded") << QByteArray("\x01\x7F") << QByteArray("=01=7F");
    QTest::newRow("76 characters fit one line") << QByteArray(76, 'x') << QByteArray(76, 'x');
    // 77 bytes need a soft break. 75 literal bytes plus the '=' fill the 76 columns, then come CR
    // LF and the remaining two bytes.
    QTest::newRow("77 characters get a soft break")
        << QByteArray(77, 'x') << QByteArray(75, 'x') + "=\r\nxx";
}

void TstMailFormat::quotedPrintableExactForms()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(mail::quotedPrintable(input), expected);
}

// Rows that stress the soft-break logic, checked by properties and round trip rather than by exact
// text.
void TstMailFormat::quotedPrintableLongLines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("accented letters across the break") << QByteArray(200, '\xE9');
    // After 74 letters, the first '=' needs the three-character escape "=3D", and a soft '=' must
    // still fit within column 76. The encoder has to break before an escape rather than split it.
    QTest::newRow("escape straddling column 76")
        << QByteArray(74, 'a') + "==" + QByteArray(80, 'b');
    // Spaces land right at the break and at the end. None of them may end an encoded line, so
    // those must be escaped.
    QTest::newRow("spaces at the break") << QByteArray(75, 'a') + "   " + QByteArray(10, ' ');
    QTest::newRow("several long lines")
        << QByteArray(100, 'x') + "\r\n" + QByteArray(90, '\xF1') + "\r\n\r\n" + QByteArray(3, ' ');
}

void TstMailFormat::quotedPrintableLongLines()
{
    QFETCH(QByteArray, input);
    const QByteArray encoded = mail::quotedPrintable(input);
    QVERIFY(test::isSevenBitWithCrLf(encoded));
    QVERIFY2(longestLine(encoded) <= 76, encoded.constData());
    // Every line, whether it ends in a soft break or a hard one, must not end in a space or tab
    // once its CR is removed.
    for (const QByteArray &line : encoded.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        QVERIFY2(!text.endsWith(' ') && !text.endsWith('\t'), text.constData());
    }
    // Round trip: undoing the encoding must give back the exact input, so no byte may be lost or
    // doubled at a break.
    QCOMPARE(decodeQp(encoded), input);
}

// Rows cover each display-name case. Empty or blank names give nothing, plain atoms stay as they
// are, and names with specials become a quoted string. Names with anything outside printable
// ASCII, or with text that looks like an encoded word, become a windows-1252 Q encoded word.
void TstMailFormat::displayNameForms_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("only spaces") << QStringLiteral("   ") << QByteArray();
    QTest::newRow("atoms as they are") << QStringLiteral("Juan Perez") << QByteArray("Juan Perez");
    QTest::newRow("specials quoted")
        << QStringLiteral("Perez, Juan (casa)") << QByteArray("\"Perez, Juan (casa)\"");
    // Inside the quoted string, a quote and a backslash each get a backslash in front, so the name
    // cannot close the quotes early.
    QTest::newRow("quote and backslash escaped")
        << QStringLiteral("Juan \"Pepe\" a\\b") << QByteArray("\"Juan \\\"Pepe\\\" a\\\\b\"");
    QTest::newRow("accents encoded")
        << QStringLiteral("José Pérez") << QByteArray("=?windows-1252?Q?Jos=E9_P=E9rez?=");
    // A name that literally contains "=?" is itself encoded, so a reader cannot take the text for
    // an encoded word and decode it.
    QTest::newRow("literal encoded-word opener encoded")
        << QStringLiteral("=?x?=") << QByteArray("=?windows-1252?Q?=3D=3Fx=3F=3D?=");
    // CR LF is escaped inside the word, so a name cannot break the header line.
    QTest::newRow("control character encoded")
        << QStringLiteral("a\r\nb") << QByteArray("=?windows-1252?Q?a=0D=0Ab?=");
}

void TstMailFormat::displayNameForms()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    QCOMPARE(mail::displayName(name), expected);
}

void TstMailFormat::encodedWordsStayShortAndDecode()
{
    // Mixes accented letters, an inverted question mark, a euro sign and a trailing space with 40
    // more accented letters, so the name needs several encoded words.
    const QString name =
        QStringLiteral("Ñúñez Pérez-García ¿Quién? €uro ") + QString(40, QChar(0xE1));
    // 70 is the most characters each word may take. The words come back separated by line breaks.
    const QByteArray words = mail::encodedWords(name, 70);
    QByteArray decoded;
    for (const QByteArray &line : words.split('\n')) {
        // trimmed() drops the CR and the folding whitespace around each word.
        const QByteArray word = line.trimmed();
        QVERIFY2(word.size() <= 70, word.constData());
        QVERIFY(word.startsWith("=?windows-1252?Q?") && word.endsWith("?="));
        // 17 is the length of the "=?windows-1252?Q?" opener, and 19 adds the two characters of
        // the closing "?=", leaving only the encoded text.
        const QByteArray text = word.mid(17, word.size() - 19);
        // A space would end the word and a '?' would close it early, so neither may appear in the
        // encoded text.
        QVERIFY2(!text.contains(' ') && !text.contains('?'), text.constData());
        // In a Q word an underscore stands for a space, so it is turned back before the =XX
        // escapes are undone.
        decoded += decodeQp(QByteArray(text).replace('_', ' '));
    }
    QVERIFY(test::isSevenBitWithCrLf(words));
    // The decoded words, joined, must read as the whole name, so no character may be split between
    // two words.
    QCOMPARE(cp1252::decode(decoded), name);
}

void TstMailFormat::dateIsEnglishWithOffset_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QByteArray>("expected");
    // Every row expects English day and month names, a day of month without zero padding, and the
    // offset written as a sign, hours and minutes.
    QTest::newRow("UTC") << QDateTime(QDate(2026, 12, 13), QTime(8, 34, 56), QTimeZone::utc())
                         << QByteArray("Sun, 13 Dec 2026 08:34:56 +0000");
    QTest::newRow("east of UTC") << QDateTime(QDate(2024, 2, 29), QTime(23, 5, 0), QTimeZone(3600))
                                 << QByteArray("Thu, 29 Feb 2024 23:05:00 +0100");
    // -16200 seconds is minus 4 h 30 min, written -0430.
    QTest::newRow("west of UTC, half hour")
        << QDateTime(QDate(2025, 7, 1), QTime(0, 0, 9), QTimeZone(-16200))
        << QByteArray("Tue, 1 Jul 2025 00:00:09 -0430");
}

void TstMailFormat::dateIsEnglishWithOffset()
{
    QFETCH(QDateTime, when);
    QFETCH(QByteArray, expected);
    // The default locale is switched to Spanish so that any localized day or month name would show
    // up. It is restored before the comparison, because a failing QCOMPARE returns at once and
    // would leave later tests with the changed locale.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    const QByteArray date = mail::rfc5322Date(when);
    QLocale::setDefault(before);
    QCOMPARE(date, expected);
}

void TstMailFormat::messageIdsAreUniqueAndWellFormed()
{
    const QByteArray first = mail::newMessageId(QStringLiteral("yo@example.com"));
    const QByteArray second = mail::newMessageId(QStringLiteral("yo@example.com"));
    // Two identifiers made in a row for the same sender must differ.
    QVERIFY(first != second);
    // Expected form: angle brackets around lowercase hex digits and dots, then '@' and the
    // sender's domain.
    const QRegularExpression form(QStringLiteral("^<[0-9a-f.]+@example\\.com>$"));
    QVERIFY2(form.match(QString::fromLatin1(first)).hasMatch(), first.constData());
    // A domain that cannot stand in an identifier is not copied into one.
    const QByteArray odd = mail::newMessageId(QStringLiteral("yo@[bad domain]"));
    QVERIFY2(odd.endsWith("@localhost>"), odd.constData());
    // An address with no '@' also falls back to localhost.
    QVERIFY(mail::newMessageId(QStringLiteral("no-at-sign")).endsWith("@localhost>"));
}

void TstMailFormat::dotStuffing_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // A dot is doubled only where it begins a line, including a line that is a single dot, which
    // would otherwise end the SMTP data.
    QTest::newRow("leading dot doubled") << QByteArray(".hola\r\n") << QByteArray("..hola\r\n");
    QTest::newRow("lone dot line doubled")
        << QByteArray("a\r\n.\r\nb\r\n") << QByteArray("a\r\n..\r\nb\r\n");
    QTest::newRow("every line start")
        << QByteArray("..\r\n.x\r\ny.\r\n") << QByteArray("...\r\n..x\r\ny.\r\n");
    QTest::newRow("inner dots untouched") << QByteArray("a.b.\r\n") << QByteArray("a.b.\r\n");
}

void TstMailFormat::dotStuffing()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QCOMPARE(mail::dotStuff(input), expected);
    // dataBlock must give the stuffed text followed by the ".\r\n" that ends the data.
    QVERIFY(mail::dataBlock(input).endsWith(expected + ".\r\n"));
}

// Rows vary the sender name, the recipients and the body. Each rendered message is read back by
// test::parseMail and must match field by field.
void TstMailFormat::renderedMailReadsBackWithoutDefects_data()
{
    QTest::addColumn<QString>("fromName");
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QStringList>("cc");
    QTest::addColumn<QStringList>("body");
    const QStringList one{QStringLiteral("600123456@correo.movistar.net")};
    QTest::newRow("plain") << QStringLiteral("Juan") << one << QStringList()
                           << QStringList{QStringLiteral("Hola")};
    QTest::newRow("accents and euro everywhere")
        << QStringLiteral("José Ñúñez") << one << QStringList()
        << QStringList{QStringLiteral("¿Qué tal? 5 € = 5 euros  ")};
    // A comma, quotes and angle brackets in the name force a quoted string with escapes.
    QTest::newRow("specials in the name") << QStringLiteral("Perez, \"Juan\" <jp>") << one
                                          << QStringList() << QStringList{QStringLiteral("x")};
    QTest::newRow("empty name, empty body") << QString() << one << QStringList() << QStringList();
    QTest::newRow("many recipients and a copy")
        << QStringLiteral("Juan")
        << QStringList{QStringLiteral("primero.destinatario@example.com"),
                       QStringLiteral("segundo.destinatario@example.com"),
                       QStringLiteral("tercero.destinatario@example.com")}
        << QStringList{QStringLiteral("copia@example.com")}
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    // Long enough that displayName splits it over more than one encoded word, which the test
    // detects by a line break in that output.
    QTest::newRow("name too long for one encoded word")
        << QStringLiteral(
               "María José Ñúñez de Peñalosa y Cáceres, Agencia Ibérica de Envíos Rápidos")
        << one << QStringList() << QStringList{QStringLiteral("x")};
    // A 300-letter accented line forces many soft breaks, and the other lines start with dots or
    // are only dots.
    QTest::newRow("long line with dots and breaks")
        << QStringLiteral("Juan") << one << QStringList()
        << QStringList{QStringLiteral(".") + QString(300, QChar(0xE9)), QStringLiteral("."),
                       QStringLiteral("..")};
}

void TstMailFormat::renderedMailReadsBackWithoutDefects()
{
    QFETCH(QString, fromName);
    QFETCH(QStringList, to);
    QFETCH(QStringList, cc);
    QFETCH(QStringList, body);

    PostMessage message;
    message.fromAddress = QStringLiteral("yo@example.com");
    message.fromName = fromName;
    message.toAddress = to;
    message.toCarbonCopy = cc;
    // Every row has a blind copy, and its address must never appear in the rendered bytes.
    message.toBlindCarbonCopy = {QStringLiteral("oculto@example.com")};
    message.body = body;
    const QByteArray raw = mail::renderMessage(message, QDateTime::currentDateTime(),
                                               mail::newMessageId(message.fromAddress));

    QVERIFY(test::isSevenBitWithCrLf(raw));
    // 998 is the mail line limit without CR LF, which longestLine leaves out.
    QVERIFY(longestLine(raw) <= 998);
    const QJsonObject parsed = test::parseMail(raw);
    QVERIFY2(!parsed.contains(QLatin1String("error")),
             qPrintable(parsed.value(QLatin1String("error")).toString()));
    // Parsing must succeed and report no defects, not just produce readable fields.
    QCOMPARE(parsed.value(QLatin1String("defects")).toArray(), QJsonArray());
    // Python 3.11's newer parser keeps the folding space between two encoded words inside a
    // display name; the older functions follow RFC 2047 and drop it. Both must read the name
    // when it fits one word; a longer name is checked against RFC 2047.
    if (!mail::displayName(fromName).contains('\n'))
        QCOMPARE(parsed.value(QLatin1String("from_name")).toString(), fromName);
    QCOMPARE(parsed.value(QLatin1String("from_name_rfc2047")).toString(), fromName);
    QCOMPARE(parsed.value(QLatin1String("from_address")).toString(), message.fromAddress);
    QCOMPARE(parsed.value(QLatin1String("to")).toVariant().toStringList(), to);
    QCOMPARE(parsed.value(QLatin1String("cc")).toVariant().toStringList(), cc);
    QCOMPARE(parsed.value(QLatin1String("content_type")).toString(), QStringLiteral("text/plain"));
    QCOMPARE(parsed.value(QLatin1String("charset")).toString(), QStringLiteral("windows-1252"));
    QString decodedBody = parsed.value(QLatin1String("body")).toString();
    decodedBody.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // The body's lines come back joined by LF with one LF at the end. An empty body gives an empty
    // text, not a lone newline.
    QCOMPARE(decodedBody, body.isEmpty() ? QString() : body.join(QLatin1Char('\n')) + '\n');

    const QStringList names = headerNames(parsed);
    // Exact header list and order. Cc appears only when there are copies, and no row has a Bcc or
    // Subject header.
    QCOMPARE(
        names,
        (QStringList{QStringLiteral("Date"), QStringLiteral("From"), QStringLiteral("To")} +
         (cc.isEmpty() ? QStringList() : QStringList{QStringLiteral("Cc")}) +
         QStringList{QStringLiteral("Message-ID"), QStringLiteral("MIME-Version"),
                     QStringLiteral("Content-Type"), QStringLiteral("Content-Transfer-Encoding")}));
    QVERIFY(!raw.contains("oculto@example.com"));
    QCOMPARE(headerValue(parsed, QStringLiteral("Content-Transfer-Encoding")),
             QStringLiteral("quoted-printable"));
}

// Rows give the chunks fed to the parser, the code and line count of each complete reply expected,
// and whether the parser ends in error.
void TstMailFormat::replyParser_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QList<int>>("lineCounts");
    QTest::addColumn<bool>("error");
    QTest::newRow("one line") << QByteArrayList{"220 ready\r\n"} << QList<int>{220} << QList<int>{1}
                              << false;
    QTest::newRow("code alone") << QByteArrayList{"250\r\n"} << QList<int>{250} << QList<int>{1}
                                << false;
    QTest::newRow("multi-line reply is one")
        << QByteArrayList{"250-first\r\n250-second\r\n250 last\r\n"} << QList<int>{250}
        << QList<int>{3} << false;
    QTest::newRow("two replies in one read") << QByteArrayList{"250 a\r\n354 go\r\n"}
                                             << QList<int>{250, 354} << QList<int>{1, 1} << false;
    QByteArrayList bytes;
    for (char c : QByteArray("220-a\r\n220 b\r\n250 ok\r\n"))
        bytes << QByteArray(1, c);
    QTest::newRow("byte by byte") << bytes << QList<int>{220, 250} << QList<int>{2, 1} << false;
    // A line without its CR LF, or a multi-line reply without its last line, yields no reply and
    // no error yet.
    QTest::newRow("incomplete line waits")
        << QByteArrayList{"250 o", "k"} << QList<int>{} << QList<int>{} << false;
    QTest::newRow("incomplete multi-line waits")
        << QByteArrayList{"250-a\r\n"} << QList<int>{} << QList<int>{} << false;
    QTest::newRow("not a reply") << QByteArrayList{"hello\r\n"} << QList<int>{} << QList<int>{}
                                 << true;
    QTest::newRow("bad separator")
        << QByteArrayList{"250+x\r\n"} << QList<int>{} << QList<int>{} << true;
    QTest::newRow("codes differ inside a reply")
        << QByteArrayList{"250-a\r\n550 b\r\n"} << QList<int>{} << QList<int>{} << true;

    // Bounds: a line of 4096 characters and a reply of 100 lines, no more.
    const int most = mail::ReplyParser::kMaxLineLength;
    // kMaxLineLength counts the characters before CR LF. "550 " plus most - 4 letters is exactly
    // the limit and passes; one letter more fails.
    const QByteArray longest = "550 " + QByteArray(most - 4, 'x') + "\r\n";
    QTest::newRow("longest line") << QByteArrayList{longest} << QList<int>{550} << QList<int>{1}
                                  << false;
    QTest::newRow("line too long") << QByteArrayList{"550 " + QByteArray(most - 3, 'x') + "\r\n"}
                                   << QList<int>{} << QList<int>{} << true;
    // 40 chunks of 1004 bytes with no line end go well past the limit, so the parser must fail
    // without waiting for a CR LF.
    QTest::newRow("endless line without its end")
        << QByteArrayList(40, "550-" + QByteArray(1000, 'x')) << QList<int>{} << QList<int>{}
        << true;
    QByteArrayList most100;
    // kMaxLines - 1 continuation lines plus the final line make a reply of exactly kMaxLines
    // lines. The next row adds one more and must fail.
    for (int i = 1; i < mail::ReplyParser::kMaxLines; ++i)
        most100 << "550-line\r\n";
    QTest::newRow("most lines") << (most100 + QByteArrayList{"550 end\r\n"}) << QList<int>{550}
                                << QList<int>{mail::ReplyParser::kMaxLines} << false;
    QTest::newRow("too many lines") << (most100 + QByteArrayList{"550-more\r\n", "550 end\r\n"})
                                    << QList<int>{} << QList<int>{} << true;
}

// Each row gives a text, a line limit and the expected result. Reply rows use kShownLines and
// kShownChars; all others allow one line of kShownLineChars characters. Every cut is marked by a
// single ellipsis.
void TstMailFormat::shownText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("shown");
    const QString ellipsis(QChar(0x2026));
    const int reply = mail::kShownLines;
    QTest::newRow("short stays") << "550 5.1.1 Unknown user" << reply << "550 5.1.1 Unknown user";
    QTest::newRow("five lines stay")
        << "550-a\n550-b\n550-c\n550-d\n550 e" << reply << "550-a\n550-b\n550-c\n550-d\n550 e";
    // The sixth line is dropped and the ellipsis goes at the end of the fifth.
    QTest::newRow("sixth line cut") << "550-a\n550-b\n550-c\n550-d\n550-e\n550 f" << reply
                                    << "550-a\n550-b\n550-c\n550-d\n550-e" + ellipsis;
    // Exactly kShownChars characters, the most a reply keeps. Two more are cut and replaced by the
    // ellipsis.
    const QString longest = "550 " + QString(mail::kShownChars - 4, 'x');
    QTest::newRow("longest reply stays") << longest << reply << longest;
    QTest::newRow("long reply cut") << longest + "yz" << reply << longest + ellipsis;
    // The last free slot would hold only half of a surrogate pair, so the whole emoji is dropped.
    QTest::newRow("no half character") << QString(mail::kShownChars - 1, 'x') + "\U0001F600"
                                       << reply << QString(mail::kShownChars - 1, 'x') + ellipsis;
    // The character limit runs across lines, with the break counted. "550-a\n550 " takes 10
    // characters, leaving kShownChars - 10 for the letters.
    QTest::newRow("reply cut within a later line")
        << "550-a\n550 " + QString(mail::kShownChars, 'x') << reply
        << "550-a\n550 " + QString(mail::kShownChars - 10, 'x') + ellipsis;

    // Every other text from outside: one short line.
    QTest::newRow("one line stays") << "SIM busy" << 1 << "SIM busy";
    QTest::newRow("second line cut") << "SIM busy\nretry later" << 1 << "SIM busy" + ellipsis;
    // CR LF counts as one break and comes out as a single LF.
    QTest::newRow("CR LF is one break") << "a\r\nb" << 2 << "a\nb";
    QTest::newRow("a break at the end cuts nothing") << "a\r\n" << 1 << "a";
    QTest::newRow("line separator ends the line") << "a\u2028b" << 1 << "a" + ellipsis;
    // Tab, ESC and the right-to-left override each become a space; the printable rest of the
    // escape sequence stays.
    QTest::newRow("controls become spaces") << "a\tb\x1b[2Jc\u202ed" << 1 << "a b [2Jc d";
    const QString longestLine(kShownLineChars, 'y');
    QTest::newRow("longest line stays") << longestLine << 1 << longestLine;
    // Ten mebibytes on one line are cut to kShownLineChars letters plus the ellipsis.
    QTest::newRow("ten megabytes on one line")
        << QString(10 * 1024 * 1024, 'z') << 1 << QString(kShownLineChars, 'z') + ellipsis;
}

void TstMailFormat::shownText()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(QString, shown);
    // One-line rows use the line limit and the others the reply limit, matching how the data rows
    // were built.
    const int chars = lines == 1 ? kShownLineChars : mail::kShownChars;
    QCOMPARE(pulsara::shownText(text, lines, chars), shown);
    // For a single line, shownLine must agree with shownText.
    if (lines == 1)
        QCOMPARE(shownLine(text), shown);
}

// Feeds every chunk first, then takes all complete replies in order, so a reply still waiting for
// bytes shows as no reply at all.
void TstMailFormat::replyParser()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QList<int>, codes);
    QFETCH(QList<int>, lineCounts);
    QFETCH(bool, error);
    mail::ReplyParser parser;
    for (const QByteArray &chunk : chunks)
        parser.feed(chunk);
    QList<int> seenCodes;
    QList<int> seenLines;
    while (parser.hasReply()) {
        const mail::Reply reply = parser.takeReply();
        seenCodes << reply.code;
        seenLines << int(reply.lines.size());
    }
    QCOMPARE(seenCodes, codes);
    QCOMPARE(seenLines, lineCounts);
    // The error flag is checked after draining. In every error row, no reply was completed before
    // the fault.
    QCOMPARE(parser.hasError(), error);
}

void TstMailFormat::addressAndArgumentSafety_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("safeAddress");
    QTest::addColumn<bool>("safeArgument");
    // A command argument may hold a space or '>', but an address may not. CR, LF, NUL, DEL and
    // non-ASCII letters fail both checks.
    QTest::newRow("plain address") << QStringLiteral("a.b+c@example.com") << true << true;
    QTest::newRow("CR LF") << QStringLiteral("a@b.c\r\nRCPT TO:<x@y.z>") << false << false;
    QTest::newRow("lone LF") << QStringLiteral("a\nb") << false << false;
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) << false << false;
    QTest::newRow("DEL") << QStringLiteral("a\x7F") << false << false;
    QTest::newRow("space") << QStringLiteral("a b") << false << true;
    QTest::newRow("angle bracket") << QStringLiteral("a@b.c> SIZE=1") << false << true;
    QTest::newRow("8-bit letter") << QStringLiteral("josé@example.com") << false << false;
}

void TstMailFormat::addressAndArgumentSafety()
{
    QFETCH(QString, text);
    QFETCH(bool, safeAddress);
    QFETCH(bool, safeArgument);
    QCOMPARE(mail::isSafeAddress(text), safeAddress);
    QCOMPARE(mail::isSafeCommandArgument(text), safeArgument);
}

QTEST_GUILESS_MAIN(TstMailFormat)
#include "tst_mailformat.moc"
