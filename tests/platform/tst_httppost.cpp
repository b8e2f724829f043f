/*
 * Qt Test cases for postForm, httpGet and formUrlEncode, run against loopback servers.
 * HttpTestServer records each request and answers with a chosen status and body, while
 * ScriptedServer started with an empty script accepts connections and never answers, which drives
 * the time-out and stop cases. errorOf turns each call into its error text, or kNoError when
 * nothing is thrown, so each row compares a single string. The cases require that any HTTP status
 * counts as success, that a dropped request is not sent again, that events keep flowing while a
 * call waits, and that a PostAbort ends a wait early.
 */
#include "platform/HttpPost.h"

#include "LoopbackServers.h"
#include "CoreTestSupport.h"
#include "platform/Error.h"

#include <QNetworkProxy>
#include <QTimer>
#include <QtTest>

using namespace pulsara;
using test::HttpTestServer;
using test::TestCertificates;

namespace
{

const QString kFormType = QStringLiteral("application/x-www-form-urlencoded");
using test::errorOf;
using test::kNoError;

QUrl gatewayUrl(quint16 port)
{
    // The server checks this path, and the literal loopback address needs no name lookup.
    return QUrl(QStringLiteral("http://127.0.0.1:%1/sms-cgi/sendsms.pl").arg(port));
}

} // namespace

class TstHttpPost : public QObject
{
    Q_OBJECT

private slots:
    void anyAnswerIsSuccess_data();
    void anyAnswerIsSuccess();
    void requestThatCannotBeCarriedOutFails_data();
    void requestThatCannotBeCarriedOutFails();
    void ignoresTheApplicationProxy();
    void eventsFlowWhileWaiting();
    void unendingAnswer_data();
    void unendingAnswer();
    void stopped_data();
    void stopped();
    void formUrlEncode_data();
    void formUrlEncode();
    void getOverHttps_data();
    void getOverHttps();
    void getGoesOnce_data();
    void getGoesOnce();
    void getStopped();
};

void TstHttpPost::anyAnswerIsSuccess_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    const QByteArray form = "number=600123456&msg=Hola%0D%0Aqu%E9+tal";
    QTest::newRow("200") << 200 << form;
    // A redirect is returned as the answer itself, and the server still sees a single request.
    QTest::newRow("302, not followed") << 302 << form;
    QTest::newRow("404") << 404 << form;
    QTest::newRow("500") << 500 << form;
    // The body goes as it is given, raw bytes, line breaks and '&' included.
    QTest::newRow("raw body kept byte for byte")
        << 200 << QByteArray("number=600123456&msg=a&b=c\r\n\xE9\x80 %+");
    QTest::newRow("empty body") << 200 << QByteArray();
}

void TstHttpPost::anyAnswerIsSuccess()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    HttpTestServer server;
    QVERIFY2(server.start(status, "gateway answer"), qPrintable(server.errorText()));

    QByteArray answer;
    QCOMPARE(errorOf([&] { answer = postForm(gatewayUrl(server.port()), body, kFormType, 10000); }),
             kNoError);
    QCOMPARE(answer, QByteArray("gateway answer"));
    // One request only: no retry and no redirect is followed.
    QCOMPARE(server.requests().size(), 1);
    const HttpTestServer::Request request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/sms-cgi/sendsms.pl"));
    QCOMPARE(request.header("Content-Type"), kFormType.toLatin1());
    QCOMPARE(request.body, body);
}

void TstHttpPost::requestThatCannotBeCarriedOutFails_data()
{
    QTest::addColumn<QString>("server"); // "none", "drop" or "silent"
    QTest::addColumn<QString>("error");  // the exact text, or empty for any text
    QTest::newRow("connection refused") << QStringLiteral("none") << QString();
    QTest::newRow("connection dropped without an answer") << QStringLiteral("drop") << QString();
    QTest::newRow("no answer in time") << QStringLiteral("silent") << http::kTimeout;
}

void TstHttpPost::requestThatCannotBeCarriedOutFails()
{
    QFETCH(QString, server);
    QFETCH(QString, error);
    HttpTestServer dropping;
    test::ScriptedServer silent;
    quint16 port = 0;
    if (server == QLatin1String("none")) {
        // Nothing is started on this port, so the connection has no listener.
        port = test::unusedPort();
    } else if (server == QLatin1String("drop")) {
        // The third argument makes the server close the connection without sending its answer.
        QVERIFY2(dropping.start(200, "never sent", true), qPrintable(dropping.errorText()));
        port = dropping.port();
    } else {
        QVERIFY2(silent.start({}), qPrintable(silent.errorText()));
        port = silent.port();
    }
    QVERIFY(port != 0);

    const QString text =
        errorOf([&] { postForm(gatewayUrl(port), "number=1&msg=x", kFormType, 1000); });
    QVERIFY(text != kNoError);
    // Every row must fail with some non-empty text; only the time-out row pins down the exact
    // text.
    QVERIFY(!text.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(text, error);
    // Qt's HTTP layer tries once more when a connection closes before any answer, so the
    // gateway may see the form twice; it sees it at least once.
    if (server == QLatin1String("drop"))
        // Sent once: never again on a new connection, or the gateway could send it twice.
        QCOMPARE(dropping.requests().size(), 1);
}

void TstHttpPost::ignoresTheApplicationProxy()
{
    HttpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    // A proxy nobody listens on: going through it would fail.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), test::unusedPort()));
    // If postForm went through the application proxy, it would reach the dead proxy port and fail.
    const QString error =
        errorOf([&] { postForm(gatewayUrl(server.port()), "number=1&msg=x", kFormType, 10000); });
    // The proxy is reset before the checks, so a failing comparison does not leave it set for
    // later slots.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    QCOMPARE(error, kNoError);
    QCOMPARE(server.requests().size(), 1);
}

void TstHttpPost::eventsFlowWhileWaiting()
{
    test::ScriptedServer silent;
    QVERIFY2(silent.start({}), qPrintable(silent.errorText()));
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start();
    QCOMPARE(errorOf([&] { postForm(gatewayUrl(silent.port()), "x=1", kFormType, 300); }),
             http::kTimeout);
    // The 20 ms timer can only tick during the 300 ms wait if postForm runs an event loop instead
    // of blocking.
    QVERIFY(ticks > 0);
}

void TstHttpPost::unendingAnswer_data()
{
    QTest::addColumn<bool>("endless");
    QTest::newRow("a body that never ends") << true;
    QTest::newRow("a body that never comes") << false;
}

// The gateway has answered once its status line and headers are in: the send is reported
// without the body, and memory stays flat however much of it comes.
void TstHttpPost::unendingAnswer()
{
    QFETCH(bool, endless);
    HttpTestServer server;
    QVERIFY2(server.startUnending(endless), qPrintable(server.errorText()));
    const qint64 before = test::residentBytes();
    QByteArray answer;
    QCOMPARE(errorOf([&] { answer = postForm(gatewayUrl(server.port()), "x=1", kFormType, 3000); }),
             kNoError);
    // The resident size grows by less than 50 MiB only if the body is not buffered as it streams
    // in.
    const qint64 grown = test::residentBytes() - before;
#ifndef __SANITIZE_ADDRESS__
    // The address sanitizer keeps freed memory aside for a while: there the resident size
    // grows with what was freed and says nothing of what is kept.
    QVERIFY2(grown < 50 * 1024 * 1024, qPrintable(QString::number(grown)));
#else
    Q_UNUSED(grown);
#endif
    // At most 4096 body bytes come back, and each of them must be 'x'; an empty answer also
    // passes.
    QVERIFY(answer.size() <= 4096);
    QVERIFY(answer == QByteArray(answer.size(), 'x'));
}

void TstHttpPost::stopped_data()
{
    QTest::addColumn<bool>("waiting"); // stopped while the post waits, else before it starts
    QTest::newRow("while the gateway says nothing: ends at once") << true;
    QTest::newRow("before the post: nothing sent") << false;
}

// A gateway that takes the form and never answers: only the stop ends the post before its
// time-out, and it says so.
void TstHttpPost::stopped()
{
    QFETCH(bool, waiting);
    test::ScriptedServer silent;
    QVERIFY2(silent.start({}), qPrintable(silent.errorText()));
    PostAbort abort;
    // In the waiting row, the stop fires once the silent server holds the form; in the other row,
    // the handle is stopped before postForm runs.
    if (waiting)
        test::whenTrue(
            this, [&] { return silent.wire().contains("number=1&msg=x"); }, [&] { abort.abort(); });
    else
        abort.abort();
    QCOMPARE(errorOf([&] {
                 postForm(gatewayUrl(silent.port()), "number=1&msg=x", kFormType, 60000, &abort);
             }),
             http::kAborted);
    QVERIFY(abort.aborted());
    // A count of 0 shows that an already-stopped handle makes postForm return before it connects.
    QCOMPARE(silent.sessionCount(), waiting ? 1 : 0);
    // The handle forgets the post that went: a later stop touches nothing.
    abort.abort();
}

void TstHttpPost::formUrlEncode_data()
{
    using Fields = QList<QPair<QByteArray, QByteArray>>;
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain pairs") << Fields{{"number", "600123456"}, {"msg", "Hola"}}
                                 << QByteArray("number=600123456&msg=Hola");
    // A space becomes '+'.
    QTest::newRow("space as plus") << Fields{{"msg", "a b"}} << QByteArray("msg=a+b");
    QTest::newRow("form syntax stays inside the value")
        << Fields{{"msg", "a&number=1+2%3="}} << QByteArray("msg=a%26number%3D1%2B2%253%3D");
    QTest::newRow("CR LF kept as an encoded line break")
        << Fields{{"msg", "uno\r\ndos"}} << QByteArray("msg=uno%0D%0Ados");
    QTest::newRow("Windows-1252 bytes")
        << Fields{{"msg", "qu\xE9 \x80"}} << QByteArray("msg=qu%E9+%80");
    // '-', '*', '.' and '_' stay as they are, while '~' is percent-encoded.
    QTest::newRow("unreserved kept") << Fields{{"a-b", "x*y._z~"}} << QByteArray("a-b=x*y._z%7E");
    QTest::newRow("empty value and empty first pair")
        << Fields{{"", ""}, {"msg", ""}} << QByteArray("=&msg=");
}

void TstHttpPost::formUrlEncode()
{
    using Fields = QList<QPair<QByteArray, QByteArray>>;
    QFETCH(Fields, fields);
    QFETCH(QByteArray, expected);
    QCOMPARE(pulsara::formUrlEncode(fields), expected);
}

void TstHttpPost::getOverHttps_data()
{
    QTest::addColumn<int>("certificate");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("error");
    QTest::newRow("signed by the authority given")
        << int(TestCertificates::Server::Localhost) << true << kNoError;
    // These rows expect the exact rejection text that httpGet reports.
    QTest::newRow("authority not given")
        << int(TestCertificates::Server::Localhost) << false
        << QStringLiteral("Certificado del servidor rechazado: lo firma una autoridad desconocida");
    QTest::newRow("another host's")
        << int(TestCertificates::Server::OtherHost) << true
        << QStringLiteral("Certificado del servidor rechazado: no es el de \"localhost\"");
    QTest::newRow("signed by an authority nobody trusts")
        << int(TestCertificates::Server::UnknownAuthority) << true
        << QStringLiteral("Certificado del servidor rechazado: lo firma una autoridad desconocida");
}

void TstHttpPost::getOverHttps()
{
    QFETCH(int, certificate);
    QFETCH(bool, trusted);
    QFETCH(QString, error);
    TestCertificates certificates;
    QVERIFY2(certificates.create(), qPrintable(certificates.errorText()));
    const auto server = TestCertificates::Server(certificate);
    HttpTestServer https;
    QVERIFY2(https.startTls(certificates.certFile(server), certificates.keyFile(server), 202,
                            "0: Accepted for delivery"),
             qPrintable(https.errorText()));
    const QUrl url(QStringLiteral("https://localhost:%1/cgi-bin/sendsms?to=%2B34&text=a%26b")
                       .arg(https.port()));
    QByteArray answer;
    QCOMPARE(errorOf([&] {
                 answer =
                     httpGet(url, trusted ? certificates.authority() : QList<QByteArray>(), 10000);
             }),
             error);
    if (error != kNoError) {
        // Nothing went to a server that could not be checked.
        QCOMPARE(https.requests().size(), 0);
        return;
    }
    QCOMPARE(answer, QByteArray("0: Accepted for delivery"));
    QCOMPARE(https.requests().size(), 1);
    QCOMPARE(https.requests().first().method, QByteArray("GET"));
    // The query string arrives with its percent escapes untouched.
    QCOMPARE(https.requests().first().path, QByteArray("/cgi-bin/sendsms?to=%2B34&text=a%26b"));
}

void TstHttpPost::getGoesOnce_data()
{
    QTest::addColumn<bool>("drop");
    QTest::newRow("answered") << false;
    QTest::newRow("dropped before the answer") << true;
}

void TstHttpPost::getGoesOnce()
{
    QFETCH(bool, drop);
    HttpTestServer server;
    QVERIFY2(server.start(403, "Authorization failed for sendsms", drop),
             qPrintable(server.errorText()));
    const QString error = errorOf([&] { httpGet(gatewayUrl(server.port()), {}, 10000); });
    // A dropped connection is an error, while a 403 answer is not.
    QCOMPARE(error == kNoError, !drop);
    // The server may have acted on a request whose answer never came: it is not sent again.
    QCOMPARE(server.requests().size(), 1);
}

void TstHttpPost::getStopped()
{
    test::ScriptedServer silent;
    QVERIFY2(silent.start({}), qPrintable(silent.errorText()));
    PostAbort abort;
    test::whenTrue(
        this, [&] { return silent.wire().contains("GET "); }, [&] { abort.abort(); });
    // The 600000 ms time-out means only the stop can end the call within the test.
    QCOMPARE(errorOf([&] { httpGet(gatewayUrl(silent.port()), {}, 600000, &abort); }),
             http::kAborted);
    QCOMPARE(silent.sessionCount(), 1);
}

QTEST_GUILESS_MAIN(TstHttpPost)
#include "tst_httppost.moc"
