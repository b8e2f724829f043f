/*
 * Drives SmtpClient against two loopback servers. SmtpTestServer accepts mail and records the
 * dialogue and each message; ScriptedServer plays a given list of steps. Each test connects, sends
 * and disconnects, then checks three things: the error text errorOf reports for each call
 * (kNoError on success), the order of the client's signals as SignalLog records them, and the
 * bytes the server saw on the wire. The calls let events run while they wait, so several tests
 * call the client again from signal handlers or timers during a call, or delete it.
 */
#include "platform/SmtpClient.h"

#include "LoopbackServers.h"
#include "CoreTestSupport.h"
#include "platform/Error.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <QtTest>

using namespace pulsara;
using test::ScriptedServer;
using test::SmtpTestServer;

namespace
{

// Identity sent in HELO; heloLine builds the exact line from it.
const QString kUser = QStringLiteral("pulsara-test");
const QString kFrom = QStringLiteral("yo@example.com");
const QString kTo = QStringLiteral("600123456@correo.example.com");
using test::errorOf;
using test::kNoError;

// The client's signals in the order they came, with their arguments.
class SignalLog : public QObject
{
public:
    explicit SignalLog(SmtpClient &client)
    {
        // Returns a handler that appends the given event name. The name is captured by value, so
        // each connection records its own name.
        const auto note = [this](const QString &event) {
            return [this, event] { events << event; };
        };
        connect(&client, &SmtpClient::connected, this, note(QStringLiteral("connected")));
        connect(&client, &SmtpClient::connectionFailed, this,
                note(QStringLiteral("connectionFailed")));
        connect(&client, &SmtpClient::sendStart, this, note(QStringLiteral("sendStart")));
        connect(&client, &SmtpClient::failure, this, note(QStringLiteral("failure")));
        connect(&client, &SmtpClient::success, this, note(QStringLiteral("success")));
        connect(&client, &SmtpClient::disconnected, this, note(QStringLiteral("disconnected")));
        connect(&client, &SmtpClient::recipientNotFound, this, [this](const QString &address) {
            events << QStringLiteral("recipientNotFound:") + address;
        });
        connect(&client, &SmtpClient::headerIncomplete, this,
                [this](int kind) { events << QStringLiteral("headerIncomplete:%1").arg(kind); });
        connect(&client, &SmtpClient::packetSent, this, [this](qint64 sent, qint64 total) {
            // A run of packetSent signals is logged as one event, so event lists do not depend on
            // how many pieces the socket wrote. Every packet's numbers are still kept in packets.
            if (events.isEmpty() || events.last() != QLatin1String("packetSent"))
                events << QStringLiteral("packetSent");
            packets.append({sent, total});
        });
    }

    int count(const QString &event) const { return int(events.count(event)); }

    QStringList events; // a run of packetSent shows once
    QList<QPair<qint64, qint64>> packets;
};

// A message with sender, name, recipients and body only: no copies, no blind copies, no
// attachments.
PostMessage makeMessage(const QStringList &to, const QStringList &body = {QStringLiteral("Hola")})
{
    PostMessage message;
    message.fromAddress = kFrom;
    message.fromName = QStringLiteral("Juan");
    message.toAddress = to;
    message.body = body;
    return message;
}

// The connect timeout stays at 10 s. Reply and QUIT waits can be shortened so tests against silent
// servers end quickly.
SmtpClient::Timeouts shortTimeouts(int replyMs = 10000, int quitMs = 2000)
{
    SmtpClient::Timeouts timeouts;
    timeouts.connectMs = 10000;
    timeouts.replyMs = replyMs;
    timeouts.quitMs = quitMs;
    return timeouts;
}

// What went on the wire after "DATA", up to and including the closing ".\r\n".
QByteArray dataPhase(const QByteArray &wire)
{
    // Returns the bytes from just after the DATA command through the closing ".\r\n", or empty
    // when either is missing.
    const qsizetype start = wire.indexOf("DATA\r\n");
    if (start < 0)
        return {};
    const qsizetype end = wire.indexOf("\r\n.\r\n", start + 6);
    // end + 5 is just past "\r\n.\r\n", so the length is end + 5 minus the content's start at
    // start + 6.
    return end < 0 ? QByteArray() : wire.mid(start + 6, end + 5 - start - 6);
}

QByteArray heloLine()
{
    return "HELO " + kUser.toLatin1() + "\r\n";
}

} // namespace

class TstSmtpClient : public QObject
{
    Q_OBJECT

private slots:
    void sendDeliversStandardMail_data();
    void sendDeliversStandardMail();
    void goodSendSignalsAndProgress_data();
    void goodSendSignalsAndProgress();
    void refusedRecipientThenNextMessageGoesThrough_data();
    void refusedRecipientThenNextMessageGoesThrough();
    void refusalAfterData();
    void incompleteHeader_data();
    void incompleteHeader();
    void refusedBeforeTheWire_data();
    void refusedBeforeTheWire();
    void unsafeUserIdRefusedBeforeConnecting_data();
    void unsafeUserIdRefusedBeforeConnecting();
    void refusedConnection();
    void unknownHost();
    void serverEndsTheConnection_data();
    void serverEndsTheConnection();
    void greetingAndHeloFaults_data();
    void greetingAndHeloFaults();
    void quitWithSilentServerStillCloses();
    void serverClosingWhileIdle();
    void secondCallWhileWaitingFails();
    void eventsFlowWhileWaiting();
    void deletedWhileWaiting();
    void floodWhileANoticeIsOpen_data();
    void floodWhileANoticeIsOpen();
    void oversizedRefusal_data();
    void oversizedRefusal();
};

void TstSmtpClient::sendDeliversStandardMail_data()
{
    QTest::addColumn<QString>("fromName");
    QTest::addColumn<QStringList>("body");
    QTest::newRow("plain") << QStringLiteral("Juan") << QStringList{QStringLiteral("Hola")};
    QTest::newRow("accents in name and body")
        << QStringLiteral("José Pérez Ñúñez")
        << QStringList{QStringLiteral("¿Qué tal, señor? 5 €")};
    QTest::newRow("ascii specials in the name")
        << QStringLiteral("Smith, John \"JJ\"") << QStringList{QStringLiteral("x")};
    QTest::newRow("no name") << QString() << QStringList{QStringLiteral("x")};
    QTest::newRow("lines beginning with dots")
        << QStringLiteral("Juan")
        << QStringList{QStringLiteral(".hola"), QStringLiteral("."), QStringLiteral(".."),
                       QStringLiteral("fin.")};
    QTest::newRow("long line, equals signs, trailing space")
        << QStringLiteral("Juan")
        << QStringList{QString(120, QLatin1Char('a')) + QStringLiteral(" = é "), QString()};
}

// Sends one message to SmtpTestServer and checks it in three places: the SMTP envelope, the raw
// bytes on the wire, and the mail as parsed back.
void TstSmtpClient::sendDeliversStandardMail()
{
    QFETCH(QString, fromName);
    QFETCH(QStringList, body);
    SmtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    PostMessage message = makeMessage({kTo}, body);
    message.fromName = fromName;

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    QCOMPARE(errorOf([&] { client.send(message); }), kNoError);
    QCOMPARE(errorOf([&] { client.disconnectFromHost(); }), kNoError);

    // The server records the message asynchronously, so the test waits for it with QTRY.
    QTRY_COMPARE(server.messages().size(), 1);
    const SmtpTestServer::Message received = server.messages().first();
    QCOMPARE(received.helo, kUser);
    QCOMPARE(received.mailFrom, kFrom);
    QCOMPARE(received.rcptTos, QStringList{kTo});
    QVERIFY(test::isSevenBitWithCrLf(received.raw));

    // The dialogue: HELO only, one command at a time, QUIT at the end.
    QTRY_VERIFY(server.wire().endsWith("QUIT\r\n"));
    const QByteArray wire = server.wire();
    // The wire must start with HELO, MAIL FROM, RCPT TO and DATA in this exact order, each as its
    // own line.
    QVERIFY2(wire.startsWith(heloLine() + "MAIL FROM:<" + kFrom.toLatin1() + ">\r\nRCPT TO:<" +
                             kTo.toLatin1() + ">\r\nDATA\r\n"),
             wire.left(200).constData());
    QVERIFY(test::isSevenBitWithCrLf(wire));

    const QJsonObject parsed = test::parseMail(received.raw);
    QVERIFY2(!parsed.contains(QLatin1String("error")),
             qPrintable(parsed.value(QLatin1String("error")).toString()));
    QCOMPARE(parsed.value(QLatin1String("defects")).toArray(), QJsonArray());
    QCOMPARE(parsed.value(QLatin1String("from_name")).toString(), fromName);
    QCOMPARE(parsed.value(QLatin1String("from_address")).toString(), kFrom);
    QCOMPARE(parsed.value(QLatin1String("to")).toVariant().toStringList(), QStringList{kTo});
    QString text = parsed.value(QLatin1String("body")).toString();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Each body line comes back followed by a newline, including the empty last line of one row.
    QCOMPARE(text, body.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The client must write no Subject header.
    for (const QJsonValue &header : parsed.value(QLatin1String("headers")).toArray())
        QVERIFY(header.toArray().at(0).toString().compare(QLatin1String("Subject"),
                                                          Qt::CaseInsensitive) != 0);
}

void TstSmtpClient::goodSendSignalsAndProgress_data()
{
    QTest::addColumn<QStringList>("body");
    QTest::newRow("short message") << QStringList{QStringLiteral("Hola, ¿qué tal?")};
    // Large enough to leave the socket in several pieces.
    QTest::newRow("four megabytes") << QStringList(4 * 1024, QString(1023, QLatin1Char('x')));
}

void TstSmtpClient::goodSendSignalsAndProgress()
{
    QFETCH(QStringList, body);
    SmtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    SignalLog log(client);

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    QVERIFY(client.isConnected());
    QCOMPARE(errorOf([&] { client.send(makeMessage({kTo}, body)); }), kNoError);
    QVERIFY(client.isConnected());
    QCOMPARE(errorOf([&] { client.disconnectFromHost(); }), kNoError);
    QVERIFY(!client.isConnected());

    // A good send gives exactly this order. The packetSent run shows once because of SignalLog.
    QCOMPARE(log.events,
             (QStringList{"connected", "sendStart", "packetSent", "success", "disconnected"}));
    QVERIFY(!log.packets.isEmpty());
    QTRY_VERIFY(server.wire().endsWith("QUIT\r\n"));
    // The count covers the content, what follows the header, without the closing ".\r\n".
    const QByteArray data = dataPhase(server.wire());
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    QVERIFY(headerEnd > 0);
    // Progress counts only the content after the blank line that ends the header, without the 3
    // bytes of ".\r\n". For 100 data bytes whose header ends at index 40, the total is 100 - 44 -
    // 3 = 53.
    const qint64 total = data.size() - (headerEnd + 4) - 3;
    QVERIFY(total > 0);
    qint64 previous = 0;
    // Every packet reports the same total, sent strictly grows, and the last packet reaches the
    // total.
    for (const auto &[sent, packetTotal] : log.packets) {
        QCOMPARE(packetTotal, total);
        QVERIFY(sent > previous);
        previous = sent;
    }
    QCOMPARE(log.packets.last().first, total);
}

void TstSmtpClient::refusedRecipientThenNextMessageGoesThrough_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("the only recipient") << QStringLiteral("to");
    QTest::newRow("a carbon copy after a good recipient") << QStringLiteral("cc");
    QTest::newRow("a blind copy after a good recipient") << QStringLiteral("bcc");
}

// A refused recipient, in To, Cc or Bcc, fails the send with the server's reply text, keeps the
// connection, and lets the next message through.
void TstSmtpClient::refusedRecipientThenNextMessageGoesThrough()
{
    QFETCH(QString, field);
    const QString refused = QStringLiteral("nadie@example.com");
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.refuseRecipients = {refused};
    QVERIFY2(server.start(options), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    SignalLog log(client);

    PostMessage first =
        makeMessage(field == QLatin1String("to") ? QStringList{refused} : QStringList{kTo});
    if (field == QLatin1String("cc"))
        first.toCarbonCopy = {refused};
    if (field == QLatin1String("bcc"))
        first.toBlindCarbonCopy = {refused};

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    QCOMPARE(errorOf([&] { client.send(first); }),
             QStringLiteral("550 5.1.1 <nadie@example.com>: Recipient address rejected"));
    // No packetSent, failure or success: the refusal ends the send with recipientNotFound naming
    // the address.
    QCOMPARE(log.events, (QStringList{"connected", "sendStart",
                                      QStringLiteral("recipientNotFound:") + refused}));
    QVERIFY(client.isConnected());

    QCOMPARE(errorOf([&] { client.send(makeMessage({kTo})); }), kNoError);
    // Events logged after the first three belong to the second send.
    QCOMPARE(log.events.mid(3), (QStringList{"sendStart", "packetSent", "success"}));
    client.disconnectFromHost();

    QTRY_COMPARE(server.messages().size(), 1);
    QCOMPARE(server.messages().first().rcptTos, QStringList{kTo});
    // The refused transaction got no DATA and was reset before the next one.
    QTRY_VERIFY(server.wire().endsWith("QUIT\r\n"));
    const QByteArray wire = server.wire();
    const qsizetype refusedAt = wire.indexOf("RCPT TO:<" + refused.toLatin1() + ">\r\n");
    QVERIFY(refusedAt > 0);
    // Right after the refused RCPT, the client sends RSET and then MAIL FROM for the next message.
    QVERIFY2(wire.mid(refusedAt).startsWith("RCPT TO:<" + refused.toLatin1() +
                                            ">\r\nRSET\r\nMAIL FROM:"),
             wire.constData());
    // No DATA went out in the refused transaction, even when a good recipient came before the
    // refused one.
    QVERIFY(!wire.left(refusedAt).contains("DATA"));
}

// The server refuses after the content: all of it was sent, failure is signalled, and the
// connection stays open.
void TstSmtpClient::refusalAfterData()
{
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.refuseData = true;
    QVERIFY2(server.start(options), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    SignalLog log(client);

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    QCOMPARE(errorOf([&] { client.send(makeMessage({kTo})); }),
             QStringLiteral("554 5.7.1 Message rejected"));
    QCOMPARE(log.events, (QStringList{"connected", "sendStart", "packetSent", "failure"}));
    // The last progress report equals the total, so the whole content left before the refusal.
    QCOMPARE(log.packets.last().first, log.packets.last().second);
    QVERIFY(client.isConnected());
    client.disconnectFromHost();
    QCOMPARE(log.events.last(), QStringLiteral("disconnected"));
    QTRY_COMPARE(server.messages().size(), 1);
    // The server kept the message but did not accept it.
    QVERIFY(!server.messages().first().accepted);
}

// kind 1 means no sender and kind 2 no recipient. When both are missing, the sender is reported.
void TstSmtpClient::incompleteHeader_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QStringList>("cc");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    QTest::newRow("no sender address")
        << QString() << QStringList{kTo} << QStringList() << 1 << SmtpClient::kNoSender;
    QTest::newRow("no sender and no recipient, sender first")
        << QString() << QStringList() << QStringList() << 1 << SmtpClient::kNoSender;
    QTest::newRow("no recipient") << kFrom << QStringList() << QStringList() << 2
                                  << SmtpClient::kNoRecipient;
    // Empty strings in To and Cc do not count as recipients.
    QTest::newRow("only empty recipients")
        << kFrom << QStringList{QString()} << QStringList{QString()} << 2
        << SmtpClient::kNoRecipient;
}

void TstSmtpClient::incompleteHeader()
{
    QFETCH(QString, from);
    QFETCH(QStringList, to);
    QFETCH(QStringList, cc);
    QFETCH(int, kind);
    QFETCH(QString, error);
    SmtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    SignalLog log(client);

    PostMessage message = makeMessage(to);
    message.fromAddress = from;
    message.toCarbonCopy = cc;
    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    // The check runs before any command: the only signal is headerIncomplete, with no sendStart.
    QCOMPARE(errorOf([&] { client.send(message); }), error);
    QCOMPARE(log.events,
             (QStringList{"connected", QStringLiteral("headerIncomplete:%1").arg(kind)}));
    QVERIFY(client.isConnected());
    client.disconnectFromHost();
    // The wire holds only HELO and QUIT, so nothing of the message reached the server.
    QTRY_COMPARE(server.wire(), heloLine() + "QUIT\r\n");
}

// Each row puts one bad value into a field. Control characters, DEL and a '>' that would add an
// SMTP parameter are refused in addresses, and any attachment is refused.
void TstSmtpClient::refusedBeforeTheWire_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("CR LF in the sender")
        << QStringLiteral("from") << QStringLiteral("yo@example.com\r\nRCPT TO:<x@example.com>")
        << SmtpClient::kInvalidSender;
    QTest::newRow("lone LF in a recipient")
        << QStringLiteral("to") << QStringLiteral("a@example.com\nDATA")
        << SmtpClient::kInvalidRecipient;
    QTest::newRow("lone CR in a copy")
        << QStringLiteral("cc") << QStringLiteral("a@example.com\rDATA")
        << SmtpClient::kInvalidRecipient;
    QTest::newRow("tab in a blind copy")
        << QStringLiteral("bcc") << QStringLiteral("a@example.com\tb")
        << SmtpClient::kInvalidRecipient;
    QTest::newRow("DEL in the sender")
        << QStringLiteral("from") << QStringLiteral("yo\x7F@example.com")
        << SmtpClient::kInvalidSender;
    QTest::newRow("angle bracket adds a parameter")
        << QStringLiteral("to") << QStringLiteral("a@example.com> NOTIFY=NEVER")
        << SmtpClient::kInvalidRecipient;
    QTest::newRow("an attachment")
        << QStringLiteral("attachment") << QStringLiteral("/tmp/x") << SmtpClient::kAttachments;
}

void TstSmtpClient::refusedBeforeTheWire()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, error);
    SmtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    SignalLog log(client);

    PostMessage message = makeMessage({kTo});
    if (field == QLatin1String("from"))
        message.fromAddress = value;
    else if (field == QLatin1String("to"))
        message.toAddress << value;
    else if (field == QLatin1String("cc"))
        message.toCarbonCopy << value;
    else if (field == QLatin1String("bcc"))
        message.toBlindCarbonCopy << value;
    else
        message.attachments << value;

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    QCOMPARE(errorOf([&] { client.send(message); }), error);
    // The refusal comes before sendStart, so only the connect event is logged.
    QCOMPARE(log.events, QStringList{"connected"});
    client.disconnectFromHost();
    QTRY_COMPARE(server.wire(), heloLine() + "QUIT\r\n");
}

void TstSmtpClient::unsafeUserIdRefusedBeforeConnecting_data()
{
    QTest::addColumn<QString>("userId");
    QTest::newRow("CR LF") << QStringLiteral("me\r\nMAIL FROM:<x@example.com>");
    QTest::newRow("lone LF") << QStringLiteral("me\nRSET");
    QTest::newRow("NUL") << QStringLiteral("me") + QChar(0);
    QTest::newRow("8-bit letter") << QStringLiteral("señor");
}

// A user id that could not go into HELO as is fails the connect before any socket opens.
void TstSmtpClient::unsafeUserIdRefusedBeforeConnecting()
{
    QFETCH(QString, userId);
    SmtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    SignalLog log(client);

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), userId); }),
        SmtpClient::kInvalidUserId);
    // No signal at all, not even connectionFailed.
    QVERIFY(log.events.isEmpty());
    QVERIFY(!client.isConnected());
    // The same client connects properly afterwards: the server then sees its first session.
    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    client.disconnectFromHost();
    QTRY_COMPARE(server.wire(), heloLine() + "QUIT\r\n");
    // The server saw one session, so the refused call never opened a connection.
    QCOMPARE(server.sessionCount(), 1);
}

void TstSmtpClient::refusedConnection()
{
    const quint16 port = test::unusedPort();
    QVERIFY(port != 0);
    SmtpClient client(shortTimeouts());
    SignalLog log(client);

    const QString error =
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), port, kUser); });
    // The socket's error text for a closed port must mention "refused".
    QVERIFY2(error.contains(QLatin1String("refused"), Qt::CaseInsensitive), qPrintable(error));
    QCOMPARE(log.events, QStringList{"connectionFailed"});
    QVERIFY(!client.isConnected());
    // Disconnecting after a failed connect emits nothing more.
    client.disconnectFromHost();
    QCOMPARE(log.events, QStringList{"connectionFailed"});
}

void TstSmtpClient::unknownHost()
{
    SmtpClient client(shortTimeouts());
    SignalLog log(client);
    // The reserved top-level name never resolves, and nothing is asked of any resolver.
    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("smtp.pulsara.invalid"), 25, kUser); }),
        QStringLiteral("Null Remote Address"));
    // A name that fails to resolve gives an error but emits no signal, not even connectionFailed.
    QVERIFY(log.events.isEmpty());
    QVERIFY(!client.isConnected());
}

// dropAt closes the connection when the named command arrives, and reply421At answers it with 421
// instead; DOT is the end of the content.
void TstSmtpClient::serverEndsTheConnection_data()
{
    QTest::addColumn<QString>("dropAt");
    QTest::addColumn<QString>("reply421At");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("events");
    const QString closing = QStringLiteral("421 4.3.2 Service shutting down");
    // Prefix of every row's events: the client connected and the send started.
    const QStringList started{"connected", "sendStart"};
    QTest::newRow("dropped at MAIL")
        << "MAIL"
        << "" << SmtpClient::kConnectionClosed << started + QStringList{"disconnected"};
    QTest::newRow("dropped at RCPT")
        << "RCPT"
        << "" << SmtpClient::kConnectionClosed << started + QStringList{"disconnected"};
    QTest::newRow("dropped at DATA")
        << "DATA"
        << "" << SmtpClient::kConnectionClosed << started + QStringList{"disconnected"};
    QTest::newRow("dropped after the data") << "DOT"
                                            << "" << SmtpClient::kConnectionClosed
                                            << started + QStringList{"packetSent", "disconnected"};
    QTest::newRow("421 at MAIL") << ""
                                 << "MAIL" << closing << started + QStringList{"disconnected"};
    QTest::newRow("421 at RCPT, no recipient blamed")
        << ""
        << "RCPT" << closing << started + QStringList{"disconnected"};
    QTest::newRow("421 after the data")
        << ""
        << "DOT" << closing << started + QStringList{"packetSent", "failure", "disconnected"};
}

void TstSmtpClient::serverEndsTheConnection()
{
    QFETCH(QString, dropAt);
    QFETCH(QString, reply421At);
    QFETCH(QString, error);
    QFETCH(QStringList, events);
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.dropAt = dropAt;
    options.reply421At = reply421At;
    QVERIFY2(server.start(options), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    SignalLog log(client);

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    QCOMPARE(errorOf([&] { client.send(makeMessage({kTo})); }), error);
    QCOMPARE(log.events, events);
    QVERIFY(!client.isConnected());
    // Once the server has ended the session, send returns kNotConnected.
    QCOMPARE(errorOf([&] { client.send(makeMessage({kTo})); }), SmtpClient::kNotConnected);
    QCOMPARE(errorOf([&] { client.disconnectFromHost(); }), kNoError);
    // disconnectFromHost then succeeds and does not signal disconnected a second time.
    QCOMPARE(log.count(QStringLiteral("disconnected")), 1);
}

// Rows are scripts for ScriptedServer, the error connectToHost must report, and the exact bytes
// the server must have read from the client.
void TstSmtpClient::greetingAndHeloFaults_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("wire");
    const QByteArray helo = heloLine();
    QTest::newRow("multi-line greeting")
        << QStringList{"send:220-first\r\n220-second\r\n220 ready\r\n", "read",
                       "send:250 hello\r\n", "read", "send:221 bye\r\n"}
        << kNoError << helo + "QUIT\r\n";
    QTest::newRow("greeting and HELO reply split byte by byte")
        << QStringList{"trickle:220-fir",
                       "idle:200",
                       "trickle:st\r\n220 ready\r\n",
                       "read",
                       "trickle:250-hello\r\n250 HELP\r\n",
                       "read",
                       "send:221 bye\r\n"}
        << kNoError << helo + "QUIT\r\n";
    QTest::newRow("nothing said before the greeting has ended")
        << QStringList{"send:220-wait\r\n", "idle:300", "send:220 ready\r\n", "read",
                       "send:250 ok\r\n",   "read",     "send:221 bye\r\n"}
        << kNoError << helo + "QUIT\r\n";
    // After a 554 greeting the client sends QUIT but no HELO.
    QTest::newRow("554 greeting") << QStringList{"send:554 no service here\r\n", "read"}
                                  << QStringLiteral("554 no service here")
                                  << QByteArray("QUIT\r\n");
    // After a 421 greeting the client sends nothing at all.
    QTest::newRow("421 greeting") << QStringList{"send:421 too busy\r\n"}
                                  << QStringLiteral("421 too busy") << QByteArray();
    QTest::newRow("HELO refused") << QStringList{"send:220 ready\r\n", "read",
                                                 "send:501 5.5.4 bad HELO\r\n", "read"}
                                  << QStringLiteral("501 5.5.4 bad HELO") << helo + "QUIT\r\n";
    QTest::newRow("closed before the greeting")
        << QStringList{"close"} << SmtpClient::kConnectionClosed << QByteArray();
    QTest::newRow("closed after HELO") << QStringList{"send:220 ready\r\n", "read", "close"}
                                       << SmtpClient::kConnectionClosed << helo;
    // With no steps the server never greets, so the 2000 ms reply timeout ends the connect.
    QTest::newRow("silent server") << QStringList() << SmtpClient::kReplyTimeout << QByteArray();
    QTest::newRow("no reply but text")
        << QStringList{"send:hello there\r\n"} << SmtpClient::kInvalidReply << QByteArray();
}

void TstSmtpClient::greetingAndHeloFaults()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, error);
    QFETCH(QByteArray, wire);
    ScriptedServer server;
    QVERIFY2(server.start(steps), qPrintable(server.errorText()));
    // A 2 s reply wait and a 1 s QUIT wait keep the silent-server row short.
    SmtpClient client(shortTimeouts(2000, 1000));
    SignalLog log(client);

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        error);
    // A failed connect logs only disconnected, never connected.
    if (error == kNoError) {
        QCOMPARE(log.events, QStringList{"connected"});
        QVERIFY(client.isConnected());
    } else {
        QCOMPARE(log.events, QStringList{"disconnected"});
        QVERIFY(!client.isConnected());
    }
    client.disconnectFromHost();
    QCOMPARE(log.count(QStringLiteral("disconnected")), 1);
    QTRY_COMPARE(server.wire(), wire);
    // The server must record nothing under "early".
    QVERIFY(server.records(QStringLiteral("early")).isEmpty());
}

// The server never answers QUIT; after the 300 ms QUIT wait, disconnectFromHost still returns no
// error and leaves the client closed.
void TstSmtpClient::quitWithSilentServerStillCloses()
{
    ScriptedServer server;
    QVERIFY2(server.start({"send:220 ready\r\n", "read", "send:250 ok\r\n"}),
             qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts(10000, 300));
    SignalLog log(client);

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    QCOMPARE(errorOf([&] { client.disconnectFromHost(); }), kNoError);
    QVERIFY(!client.isConnected());
    QCOMPARE(log.events, (QStringList{"connected", "disconnected"}));
    QTRY_COMPARE(server.wire(), heloLine() + "QUIT\r\n");
}

// The server sends 421 and closes while no call runs. The client notices through the event loop,
// so the test waits with QTRY.
void TstSmtpClient::serverClosingWhileIdle()
{
    ScriptedServer server;
    QVERIFY2(server.start({"send:220 ready\r\n", "read", "send:250 ok\r\n", "idle:100",
                           "send:421 closing\r\n", "close"}),
             qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    SignalLog log(client);

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    QTRY_COMPARE(log.events, (QStringList{"connected", "disconnected"}));
    QVERIFY(!client.isConnected());
    // After that close, send reports kNotConnected.
    QCOMPARE(errorOf([&] { client.send(makeMessage({kTo})); }), SmtpClient::kNotConnected);
}

void TstSmtpClient::secondCallWhileWaitingFails()
{
    SmtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    SignalLog log(client);
    QStringList nested;
    // Handlers run inside the operation, as a window's command would while it waits.
    connect(&client, &SmtpClient::sendStart, this, [&] {
        // All three nested calls arrive while the outer send is still running, and each must fail
        // with kBusy without touching the session.
        nested << errorOf([&] { client.send(makeMessage({QStringLiteral("otro@example.com")})); });
        nested << errorOf(
            [&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); });
        nested << errorOf([&] { client.disconnectFromHost(); });
    });

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    QCOMPARE(errorOf([&] { client.send(makeMessage({kTo})); }), kNoError);
    QCOMPARE(nested, QStringList(3, SmtpClient::kBusy));
    QCOMPARE(log.events, (QStringList{"connected", "sendStart", "packetSent", "success"}));
    client.disconnectFromHost();
    QTRY_COMPARE(server.messages().size(), 1);
    QCOMPARE(server.messages().first().rcptTos, QStringList{kTo});
    // One session and one message to kTo: the nested calls sent nothing.
    QCOMPARE(server.sessionCount(), 1);
}

// The server never greets. While connect waits up to 500 ms, a 20 ms timer keeps firing, which
// shows events are processed.
void TstSmtpClient::eventsFlowWhileWaiting()
{
    ScriptedServer server;
    QVERIFY2(server.start({}), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts(500, 300));
    int ticks = 0;
    QString nested;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
        // Only the first tick calls connect again, and that nested call must fail with kBusy.
        if (++ticks == 1)
            nested = errorOf(
                [&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); });
    });
    timer.start();
    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        SmtpClient::kReplyTimeout);
    QVERIFY(ticks > 0);
    QCOMPARE(nested, SmtpClient::kBusy);
    // The nested connect opened no second session.
    QCOMPARE(server.sessionCount(), 1);
}

void TstSmtpClient::deletedWhileWaiting()
{
    ScriptedServer server;
    QVERIFY2(server.start({}), qPrintable(server.errorText()));
    // Held through a QPointer, so the test can see that the delete happened.
    QPointer<SmtpClient> client = new SmtpClient(shortTimeouts(10000, 300));
    // Deletes the client 50 ms into the connect, which would otherwise wait up to 10 s for a
    // greeting.
    QTimer::singleShot(50, this, [&] { delete client.data(); });
    QCOMPARE(
        errorOf([&] { client->connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        SmtpClient::kDestroyed);
    QVERIFY(client.isNull());
}

QTEST_GUILESS_MAIN(TstSmtpClient)
#include "tst_smtpclient.moc"

void TstSmtpClient::floodWhileANoticeIsOpen_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("error");
    // Each step string goes to ScriptedServer as is.
    const QString flood = QStringLiteral("flood:250 ok\r\n");
    QTest::newRow("after a refused recipient") << QStringList{"send:220 ready\r\n",
                                                              "read",
                                                              "send:250 hello\r\n",
                                                              "read",
                                                              "send:250 ok\r\n",
                                                              "read",
                                                              "send:550 5.1.1 no such user\r\n",
                                                              flood}
                                               << kFrom << QStringLiteral("550 5.1.1 no such user");
    // No sender, so headerIncomplete opens the notice while the flood arrives.
    QTest::newRow("after HELO, while the header notice is open")
        << QStringList{"send:220 ready\r\n", "read", "send:250 hello\r\n", "idle:100", flood}
        << QString() << SmtpClient::kNoSender;
}

// A server that sends replies nobody asked for while a handler of the client holds a notice
// open: the connection ends as a dropped one and memory stays flat.
void TstSmtpClient::floodWhileANoticeIsOpen()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, sender);
    QFETCH(QString, error);
    ScriptedServer server;
    QVERIFY2(server.start(steps), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    SignalLog log(client);
    const qint64 before = test::residentBytes();
    qint64 grown = 0;
    // QTRY_VERIFY_WITH_TIMEOUT keeps the event loop running for up to 10 s inside the handler. The
    // client keeps reading the flood until it disconnects or memory grows by more than 200 MiB.
    const auto notice = [&] {
        // Open as long as the connection lasts, or until memory has plainly run away.
        QTRY_VERIFY_WITH_TIMEOUT((grown = test::residentBytes() - before) > 200 * 1024 * 1024 ||
                                     !client.isConnected(),
                                 10000);
    };
    // The notice blocks in either handler, so a refused recipient and a missing sender both leave
    // a call open while the flood arrives.
    connect(&client, &SmtpClient::recipientNotFound, this, notice);
    connect(&client, &SmtpClient::headerIncomplete, this, notice);

    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    PostMessage message = makeMessage({kTo});
    message.fromAddress = sender;
    QCOMPARE(errorOf([&] { client.send(message); }), error);
    // Growth must stay under 50 MiB, well below the 200 MiB at which the notice gives up.
    QVERIFY2(grown < 50 * 1024 * 1024, qPrintable(QString::number(grown)));
    QVERIFY(!client.isConnected());
    // The flood ends the connection, and disconnected is signalled exactly once.
    QCOMPARE(log.count(QStringLiteral("disconnected")), 1);
}

void TstSmtpClient::oversizedRefusal_data()
{
    QTest::addColumn<QStringList>("refusal");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("stillConnected");
    const QString ellipsis(QChar(0x2026));
    // 999 lines of 60,004 bytes break the line limit, so the reply is invalid and the connection
    // is dropped.
    QTest::newRow("lines of 60,000 bytes")
        << QStringList{"repeat:999:550-" + QString(60000, 'x') + "\r\n", "send:550 end\r\n"}
        << SmtpClient::kInvalidReply << false;
    // 150 continuation lines exceed the most lines a reply may have.
    QTest::newRow("more lines than a reply may have")
        << QStringList{"repeat:150:550-x\r\n", "send:550 end\r\n"} << SmtpClient::kInvalidReply
        << false;
    // 99 lines of 3004 characters plus the last line make 100 lines, each within the line limit.
    // The refusal is accepted, and its text is shortened to 400 characters and an ellipsis.
    QTest::newRow("long refusal within the bounds is cut for the user")
        << QStringList{"repeat:99:550-" + QString(3000, 'x') + "\r\n", "send:550 end\r\n"}
        << "550-" + QString(396, 'x') + ellipsis << true;
    // Twenty-one lines are shown as the first five and an ellipsis.
    QTest::newRow("many short lines are cut for the user")
        << QStringList{"repeat:20:550-no\r\n", "send:550 end\r\n"}
        << QStringList(5, QStringLiteral("550-no")).join('\n') + ellipsis << true;
}

void TstSmtpClient::oversizedRefusal()
{
    QFETCH(QStringList, refusal);
    QFETCH(QString, error);
    QFETCH(bool, stillConnected);
    ScriptedServer server;
    // Greeting, HELO reply and MAIL reply, then the refusal answers RCPT. After it, the server
    // reads the client's next command and answers "250 reset".
    QVERIFY2(server.start(QStringList{"send:220 ready\r\n", "read", "send:250 hello\r\n", "read",
                                      "send:250 ok\r\n", "read"} +
                          refusal + QStringList{"read", "send:250 reset\r\n"}),
             qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    QCOMPARE(
        errorOf([&] { client.connectToHost(QStringLiteral("127.0.0.1"), server.port(), kUser); }),
        kNoError);
    QCOMPARE(errorOf([&] { client.send(makeMessage({kTo})); }), error);
    // A refusal within the bounds leaves the client connected; an invalid reply does not.
    QCOMPARE(client.isConnected(), stillConnected);
}
