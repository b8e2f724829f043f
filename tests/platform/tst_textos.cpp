// Every text the mail and web components can put in front of the user is Spanish, except
// the few kept in English on purpose: the run-time I/O texts and the mail component's
// "Null Remote Address", which start-up turns into "Servidor no Encontrado".
#include "platform/Error.h"
#include "platform/HandlerGuard.h"
#include "platform/HttpPost.h"
#include "platform/IoError.h"
#include "platform/SmtpClient.h"

#include "LoopbackServers.h"
#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QWidget>
#include <QtTest>
#include <new>

using namespace pulsara;
using test::errorOf;
using test::kNoError;

namespace
{

// The texts kept in English, as the program has always shown them.
const QStringList kKeptInEnglish = {
    QStringLiteral("File not found"),
    QStringLiteral("File access denied"),
    QStringLiteral("Disk full"),
    QStringLiteral("Read beyond end of file"),
    QStringLiteral("I/O error %1"),
    QStringLiteral("Invalid filename"),
    QStringLiteral("Too many open files"),
    QStringLiteral("Null Remote Address"),
    // The toolkit's conversion error of a settings line that is no number.
    QStringLiteral("'%1' is not a valid integer value"),
};

// Words that give an English sentence away; none of them is a Spanish word.
const QStringList kEnglishWords = {
    "the",     "of",      "to",         "is",          "was",       "not",     "could",
    "out",     "with",    "server",     "mail",        "address",   "header",  "reply",
    "sent",    "invalid", "timed",      "memory",      "request",   "answer",  "another",
    "already", "busy",    "deleted",    "attachments", "supported", "holds",   "character",
    "allowed", "write",   "incomplete", "recipient",   "sender",    "refused", "found",
    "host",    "error",   "failed",     "connection",  "closed",    "unknown", "network",
    "and",     "by",      "has",        "timeout",     "remote",    "file",    "denied",
};

// Words of which a Spanish sentence seldom lacks every one.
const QStringList kSpanishWords = {"de", "el",  "la",  "los", "las", "no", "se",  "con", "en",
                                   "un", "una", "del", "al",  "ha",  "es", "hay", "ni",  "por"};

// Lowercases the text and splits it into runs of Unicode letters, so digits, slashes and
// apostrophes divide words: "I/O error 32" gives "i", "o", "error".
QStringList wordsOf(const QString &text)
{
    // Static, so it is compiled once and shared by every call.
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    QStringList words;
    auto it = word.globalMatch(text.toLower());
    while (it.hasNext())
        words << it.next().captured();
    return words;
}

// Spanish: no English word, and a Spanish word or a letter only Spanish writes.
bool isSpanish(const QString &text)
{
    // The order matters: an English word anywhere refuses the text before any Spanish word is
    // looked at.
    const QStringList words = wordsOf(text);
    for (const QString &w : words) {
        // "Header incomplete: no recipient" holds the Spanish "no", but "header" refuses it first.
        if (kEnglishWords.contains(w))
            return false;
    }
    for (const QString &w : words) {
        // One listed Spanish word is enough once no English word was found.
        if (kSpanishWords.contains(w))
            return true;
    }
    // This is the fallback for short texts with no listed word: "Conexión rechazada" passes on its
    // ó.
    static const QRegularExpression spanishLetter(QStringLiteral("[áéíóúñü¿¡]"),
                                                  QRegularExpression::CaseInsensitiveOption);
    return text.contains(spanishLetter);
}

bool allowed(const QString &text)
{
    // Kept texts must match exactly, placeholder included, so a filled-in text such as "I/O error
    // 32" must pass another way.
    return kKeptInEnglish.contains(text) || isSpanish(text);
}

QString sourcePath(const QString &relative)
{
    // PULSARA_SOURCE_DIR must be a string literal, since it is joined to "/src/" at compile time.
    return QStringLiteral(PULSARA_SOURCE_DIR "/src/") + relative;
}

// The string literals handed to QStringLiteral, tr or Error in a source file, adjacent
// literals joined; a literal mixed with a macro (a path) is not a text and is skipped.
QStringList literalsIn(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty list; the exists check and the atLeast count keep that
    // from passing as a clean file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString source = QString::fromUtf8(file.readAll());
    // This matches a call whose parentheses hold only quoted literals and whitespace. \b keeps
    // names such as IoError from matching Error, and a call with anything else inside, such as a
    // macro or a second argument, is not matched.
    static const QRegularExpression call(
        QStringLiteral(R"re(\b(?:QStringLiteral|tr|Error)\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re"));
    // This captures the inside of each quoted piece, escapes included, so adjacent pieces can be
    // joined.
    static const QRegularExpression piece(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QStringList texts;
    auto calls = call.globalMatch(source);
    while (calls.hasNext()) {
        QString text;
        auto pieces = piece.globalMatch(calls.next().captured(1));
        while (pieces.hasNext())
            text += pieces.next().captured(1);
        // Only \" is unescaped; other escapes such as \n stay as written.
        text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        texts << text;
    }
    return texts;
}

} // namespace

class TstTextos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void componentTexts_data();
    void componentTexts();
    void sourcesHoldNoOtherText_data();
    void sourcesHoldNoOtherText();
    void networkFailuresReadInSpanish_data();
    void networkFailuresReadInSpanish();
    void outOfMemory();
    void theCheckTellsTheLanguages_data();
    void theCheckTellsTheLanguages();
};

void TstTextos::initTestCase()
{
    test::prepareApplication();
}

void TstTextos::componentTexts_data()
{
    QTest::addColumn<QString>("text");
    // Rows are named after each constant so a failure points at the one that reads wrong.
    const QList<QPair<const char *, QString>> texts = {
        {"kNullRemoteAddress", SmtpClient::kNullRemoteAddress},
        {"kBusy", SmtpClient::kBusy},
        {"kAlreadyConnected", SmtpClient::kAlreadyConnected},
        {"kNotConnected", SmtpClient::kNotConnected},
        {"kNoSender", SmtpClient::kNoSender},
        {"kNoRecipient", SmtpClient::kNoRecipient},
        {"kAttachments", SmtpClient::kAttachments},
        {"kInvalidSender", SmtpClient::kInvalidSender},
        {"kInvalidRecipient", SmtpClient::kInvalidRecipient},
        {"kInvalidUserId", SmtpClient::kInvalidUserId},
        {"kConnectTimeout", SmtpClient::kConnectTimeout},
        {"kLookupTimeout", SmtpClient::kLookupTimeout},
        {"kReplyTimeout", SmtpClient::kReplyTimeout},
        {"kConnectionClosed", SmtpClient::kConnectionClosed},
        {"kInvalidReply", SmtpClient::kInvalidReply},
        {"kWriteFailed", SmtpClient::kWriteFailed},
        {"kDestroyed", SmtpClient::kDestroyed},
        {"kAuthNeedsTls", SmtpClient::kAuthNeedsTls},
        {"kNoStartTls", SmtpClient::kNoStartTls},
        {"kNoAuthMechanism", SmtpClient::kNoAuthMechanism},
        {"kAuthRefused", SmtpClient::kAuthRefused},
        {"kTlsFailed", SmtpClient::kTlsFailed},
        {"http::kTimeout", http::kTimeout},
        {"http::kNoAnswer", http::kNoAnswer},
        {"kOutOfMemory", kOutOfMemory},
    };
    for (const auto &[name, text] : texts)
        QTest::newRow(name) << text;
    // The last code has no named constant; its text passes either as a kept text or through the
    // numbered pattern in componentTexts.
    for (const int code : std::initializer_list<int>{
             IoError::FileNotFound, IoError::InvalidFilename, IoError::TooManyOpenFiles,
             IoError::AccessDenied, IoError::ReadBeyondEnd, IoError::DiskFull, 103})
        QTest::newRow(qPrintable(QStringLiteral("I/O code %1").arg(code)))
            << IoError::textFor(code);
}

void TstTextos::componentTexts()
{
    QFETCH(QString, text);
    // An empty constant fails here on its own.
    QVERIFY(!text.isEmpty());
    // "I/O error 32" splits into "i", "o" and "error", and "error" is English, so only this
    // pattern lets a numbered I/O text pass.
    static const QRegularExpression ioErrorWithCode(QStringLiteral("^I/O error \\d+$"));
    QVERIFY2(allowed(text) || ioErrorWithCode.match(text).hasMatch(), qPrintable(text));
}

void TstTextos::sourcesHoldNoOtherText_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("atLeast"); // so a broken scan cannot pass by finding nothing
    // Each count is a minimum the scan must find. 0 means the file need hold no text, but any text
    // it holds is still checked.
    QTest::newRow("SmtpClient.h") << QStringLiteral("platform/SmtpClient.h") << 22;
    QTest::newRow("SmtpClient.cpp") << QStringLiteral("platform/SmtpClient.cpp") << 0;
    QTest::newRow("SmtpTransport.h") << QStringLiteral("platform/SmtpTransport.h") << 0;
    QTest::newRow("SmtpTransport.cpp") << QStringLiteral("platform/SmtpTransport.cpp") << 0;
    QTest::newRow("SmtpConnection.cpp") << QStringLiteral("platform/SmtpConnection.cpp") << 0;
    QTest::newRow("HttpPost.h") << QStringLiteral("platform/HttpPost.h") << 2;
    QTest::newRow("HttpPost.cpp") << QStringLiteral("platform/HttpPost.cpp") << 0;
    QTest::newRow("FormPost.cpp") << QStringLiteral("platform/FormPost.cpp") << 0;
    QTest::newRow("NetworkModule.cpp") << QStringLiteral("platform/NetworkModule.cpp") << 3;
    QTest::newRow("CertificateProblem.cpp")
        << QStringLiteral("platform/CertificateProblem.cpp") << 6;
    QTest::newRow("IoError.cpp") << QStringLiteral("platform/IoError.cpp") << 7;
    QTest::newRow("Error.h") << QStringLiteral("platform/Error.h") << 2;
    QTest::newRow("HandlerGuard.cpp") << QStringLiteral("platform/HandlerGuard.cpp") << 0;
}

void TstTextos::sourcesHoldNoOtherText()
{
    QFETCH(QString, file);
    QFETCH(int, atLeast);
    // This check comes first so that a moved or renamed source fails, instead of yielding no
    // literals and passing with a count of 0.
    QVERIFY2(QFile::exists(sourcePath(file)), qPrintable(sourcePath(file)));
    const QStringList texts = literalsIn(sourcePath(file));
    // On failure, every literal found is listed so a broken scan shows what it saw.
    QVERIFY2(texts.size() >= atLeast, qPrintable(texts.join(QLatin1Char('\n'))));
    QStringList english;
    for (const QString &text : texts) {
        if (!allowed(text))
            english << text;
    }
    // Each refused literal is listed, one per line.
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QLatin1Char('\n'))));
}

// The failures whose text comes from Qt's network layer read in Spanish once the program's
// translations are in, as they are at start.
void TstTextos::networkFailuresReadInSpanish_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("mail server refuses the connection") << QStringLiteral("mail");
    QTest::newRow("web server refuses the connection") << QStringLiteral("web");
}

void TstTextos::networkFailuresReadInSpanish()
{
    QFETCH(QString, route);
    // Nothing listens on this port, so connecting is refused and the error text comes from the
    // network layer; 0 means no port was found.
    const quint16 port = test::unusedPort();
    QVERIFY(port != 0);
    QString text;
    if (route == QLatin1String("mail")) {
        SmtpClient client;
        // errorOf returns the text of the error the call raised, or kNoError if it raised none.
        text = errorOf([&] {
            client.connectToHost(QStringLiteral("127.0.0.1"), port, QStringLiteral("pulsara"));
        });
    } else {
        text = errorOf([&] {
            // This is a form post to the same dead port, so the web route fails the same way.
            postForm(QUrl(QStringLiteral("http://127.0.0.1:%1/sms-cgi/sendsms.pl").arg(port)),
                     "number=1&msg=x", QStringLiteral("application/x-www-form-urlencoded"), 5000);
        });
    }
    // The call must fail first, or there is no text to check.
    QVERIFY(text != kNoError);
    QVERIFY2(isSpanish(text), qPrintable(text));
}

void TstTextos::outOfMemory()
{
    QWidget window;
    test::BoxSeen seen;
    test::answerNextBox(&window, seen);
    // runHandler catches the bad_alloc like any other error and shows it in a critical box.
    runHandler(&window, [] { throw std::bad_alloc(); });
    QVERIFY(seen.seen);
    QCOMPARE(seen.text, QStringLiteral("No hay memoria suficiente."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
}

// The check itself: it must refuse the English texts the components used to show.
void TstTextos::theCheckTellsTheLanguages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("spanish");
    // The English rows hold at least one word from kEnglishWords, so each is refused by the first
    // loop of isSpanish.
    QTest::newRow("en closed") << QStringLiteral("The mail server closed the connection") << false;
    QTest::newRow("en timed out") << QStringLiteral("Timed out waiting for the mail server's reply")
                                  << false;
    QTest::newRow("en web") << QStringLiteral("The web server sent no answer") << false;
    QTest::newRow("en memory") << QStringLiteral("Out of memory") << false;
    QTest::newRow("en refused") << QStringLiteral("Connection refused") << false;
    QTest::newRow("en header") << QStringLiteral("Header incomplete: no recipient") << false;
    // This passes on "la", "el" and "de" before any accent is looked at.
    QTest::newRow("es closed") << QStringLiteral(
                                      "La conexión con el servidor de correo se ha cerrado")
                               << true;
    // This row has no listed Spanish word, so only the accented letter accepts it.
    QTest::newRow("es refused") << QStringLiteral("Conexión rechazada") << true;
    QTest::newRow("es auth") << QStringLiteral("Usuario o contraseña rechazados") << true;
}

void TstTextos::theCheckTellsTheLanguages()
{
    QFETCH(QString, text);
    QFETCH(bool, spanish);
    QCOMPARE(isSpanish(text), spanish);
}

// QTEST_MAIN builds a QApplication, which the handler test's box needs.
QTEST_MAIN(TstTextos)
#include "tst_textos.moc"
