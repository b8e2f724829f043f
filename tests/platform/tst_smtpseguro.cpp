/*
 * Runs SmtpClient against a loopback SMTP test server over STARTTLS and implicit TLS. It checks
 * that mail is sent with and without authentication, and that each listed failure leaves the
 * client disconnected and keeps the password off the wire. initTestCase creates the test
 * certificates once. Each test then builds server options with serverOptions and client settings
 * with settings, and both read m_certificates, so the client trusts the authority that signed the
 * server's certificate. Results come from errorOf, whose string is compared against kNoError or
 * one of the SmtpClient error constants.
 */
#include "platform/SmtpClient.h"

#include "LoopbackServers.h"
#include "CoreTestSupport.h"
#include "platform/Error.h"

#include <QtTest>

using namespace pulsara;
using test::SmtpTestServer;
using test::TestCertificates;
using Security = SmtpClient::ConnectionSettings::Security;

namespace
{

// kUser is the name the client greets with, checked after EHLO and in message.helo, while kLogin
// is the account the server checks during AUTH.
const QString kUser = QStringLiteral("pulsara-test");
const QString kLogin = QStringLiteral("juan@example.com");
// The tests search the wire for this password's UTF-8 and Base64 forms, and compare it with the
// password the server decoded from AUTH.
const QString kPassword = QStringLiteral("s3creto-ñ-%");
// The client connects by this name; the OtherHost certificate case expects an error mentioning
// "localhost".
const QString kHost = QStringLiteral("localhost");
using test::errorOf;
using test::kNoError;

// Builds a minimal message with one recipient and one body line, which sendThroughEachSecurity
// expects the server to accept.
PostMessage makeMessage()
{
    PostMessage message;
    message.fromAddress = QStringLiteral("yo@example.com");
    message.fromName = QStringLiteral("Juan");
    message.toAddress = QStringList{QStringLiteral("600123456@correo.example.com")};
    message.body = QStringList{QStringLiteral("Hola")};
    return message;
}

// Values are in milliseconds: ten seconds for connecting and for each reply, and two for QUIT, so
// a stalled exchange ends the test with an error instead of waiting indefinitely.
SmtpClient::Timeouts shortTimeouts()
{
    SmtpClient::Timeouts timeouts;
    timeouts.connectMs = 10000;
    timeouts.replyMs = 10000;
    timeouts.quitMs = 2000;
    return timeouts;
}

} // namespace

class TstSmtpSeguro : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sendThroughEachSecurity_data();
    void sendThroughEachSecurity();
    void wrongPassword_data();
    void wrongPassword();
    void startTlsNotOffered();
    void certificateRefused_data();
    void certificateRefused();
    void authenticationWithoutTlsRefusedBeforeConnecting();
    void noMechanismTheClientKnows();
    void tlsWithPlainServer();

private:
    SmtpClient::ConnectionSettings settings(Security security, bool authenticate,
                                            const QString &password = kPassword) const;
    SmtpTestServer::Options
    serverOptions(const QString &tls, bool authenticate,
                  TestCertificates::Server certificate = TestCertificates::Server::Localhost) const;

    // Holds the generated authority and server certificates; initTestCase fills it before any
    // test, and settings and serverOptions read it.
    TestCertificates m_certificates;
};

// Aborts the whole run if there is no SSL backend or the certificates cannot be created. An empty
// authority list would leave the client with no extra CA to verify the test server.
void TstSmtpSeguro::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    QVERIFY2(m_certificates.create(), qPrintable(m_certificates.errorText()));
    QVERIFY(!m_certificates.authority().isEmpty());
}

// Every connection gets the test authority as an extra CA. The password defaults to kPassword, and
// wrongPassword passes a different one to provoke a refusal.
SmtpClient::ConnectionSettings TstSmtpSeguro::settings(Security security, bool authenticate,
                                                       const QString &password) const
{
    SmtpClient::ConnectionSettings s;
    s.security = security;
    s.authenticate = authenticate;
    s.login = kLogin;
    s.password = password;
    s.extraCaCertificates = m_certificates.authority();
    return s;
}

// An empty tls string yields a plain server with no certificate files. Credentials are set only
// when authenticate is true, so the server then accepts exactly kLogin and kPassword.
SmtpTestServer::Options TstSmtpSeguro::serverOptions(const QString &tls, bool authenticate,
                                                     TestCertificates::Server certificate) const
{
    SmtpTestServer::Options options;
    options.tls = tls;
    if (!tls.isEmpty()) {
        options.certFile = m_certificates.certFile(certificate);
        options.keyFile = m_certificates.keyFile(certificate);
    }
    if (authenticate) {
        options.user = kLogin;
        options.password = kPassword;
    }
    return options;
}

// Six rows cover both TLS modes, each with no login, PLAIN and LOGIN. The LOGIN rows exclude PLAIN
// from the server's offer, so the client must settle on LOGIN, which the mechanism column then
// expects.
void TstSmtpSeguro::sendThroughEachSecurity_data()
{
    QTest::addColumn<QString>("tls");
    QTest::addColumn<int>("security");
    QTest::addColumn<bool>("authenticate");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<QString>("mechanism");
    // Security is stored as an int column and cast back with Security(security) in the test.
    const int startTls = int(Security::StartTls);
    const int tls = int(Security::Tls);
    const QString starttls = QStringLiteral("starttls");
    const QString implicit = QStringLiteral("implicit");
    QTest::newRow("STARTTLS, no login") << starttls << startTls << false << QStringList() << "";
    QTest::newRow("STARTTLS, PLAIN") << starttls << startTls << true << QStringList() << "PLAIN";
    QTest::newRow("STARTTLS, LOGIN")
        << starttls << startTls << true << QStringList{QStringLiteral("PLAIN")} << "LOGIN";
    QTest::newRow("TLS, no login") << implicit << tls << false << QStringList() << "";
    QTest::newRow("TLS, PLAIN") << implicit << tls << true << QStringList() << "PLAIN";
    QTest::newRow("TLS, LOGIN") << implicit << tls << true << QStringList{QStringLiteral("PLAIN")}
                                << "LOGIN";
}

// Sends one message through each mode, then checks three things: the order of the client's
// progress signals, what the server recorded, and for STARTTLS that only EHLO and STARTTLS crossed
// the wire unencrypted.
void TstSmtpSeguro::sendThroughEachSecurity()
{
    QFETCH(QString, tls);
    QFETCH(int, security);
    QFETCH(bool, authenticate);
    QFETCH(QStringList, excluded);
    QFETCH(QString, mechanism);

    SmtpTestServer server;
    SmtpTestServer::Options options = serverOptions(tls, authenticate);
    options.excludeAuth = excluded;
    QVERIFY2(server.start(options), qPrintable(server.errorText()));

    SmtpClient client(shortTimeouts());
    QStringList events;
    // Each lambda appends to events, so the list records signal order. Using the client as context
    // ties the connections to the client's lifetime.
    connect(&client, &SmtpClient::securing, &client, [&] { events << QStringLiteral("securing"); });
    connect(&client, &SmtpClient::authenticating, &client,
            [&] { events << QStringLiteral("authenticating"); });
    connect(&client, &SmtpClient::connected, &client,
            [&] { events << QStringLiteral("connected"); });

    // Progress events are compared right after connectToHost and send return, so both calls must
    // finish their work before returning.
    QCOMPARE(errorOf([&] {
                 client.connectToHost(kHost, server.port(), kUser,
                                      settings(Security(security), authenticate));
             }),
             kNoError);
    QCOMPARE(errorOf([&] { client.send(makeMessage()); }), kNoError);
    client.disconnectFromHost();

    // Securing always comes first because both modes secure the link, authenticating appears only
    // with a login, and connected comes last. For example, "TLS, no login" expects securing,
    // connected.
    QStringList expected{QStringLiteral("securing")};
    if (authenticate)
        expected << QStringLiteral("authenticating");
    expected << QStringLiteral("connected");
    QCOMPARE(events, expected);

    // QTRY polls because the server may record the message after the client has returned.
    QTRY_COMPARE(server.messages().size(), 1);
    const SmtpTestServer::Message message = server.messages().first();
    QVERIFY(message.accepted);
    QVERIFY(message.tls);
    QCOMPARE(message.helo, kUser);
    // With no login the server records an empty authLogin.
    QCOMPARE(message.authLogin, authenticate ? kLogin : QString());
    const QList<QJsonObject> auths = server.records(QStringLiteral("auth"));
    QCOMPARE(auths.size(), authenticate ? 1 : 0);
    if (authenticate) {
        // The server's auth record holds the mechanism used and the password it decoded, which
        // must equal kPassword exactly.
        QCOMPARE(auths.first().value(QLatin1String("mechanism")).toString(), mechanism);
        QCOMPARE(auths.first().value(QLatin1String("password")).toString(), kPassword);
    }
    // With STARTTLS the plain part of the dialogue is EHLO and STARTTLS, nothing more.
    if (tls == QLatin1String("starttls"))
        QVERIFY(server.wire().startsWith("EHLO " + kUser.toLatin1() + "\r\nSTARTTLS\r\nEHLO "));
}

void TstSmtpSeguro::wrongPassword_data()
{
    QTest::addColumn<QString>("tls");
    QTest::addColumn<int>("security");
    QTest::newRow("STARTTLS") << QStringLiteral("starttls") << int(Security::StartTls);
    QTest::newRow("TLS") << QStringLiteral("implicit") << int(Security::Tls);
}

// A wrong password must end in kAuthRefused with no connected signal. The client must still say
// QUIT and must never reach MAIL FROM.
void TstSmtpSeguro::wrongPassword()
{
    QFETCH(QString, tls);
    QFETCH(int, security);
    SmtpTestServer server;
    QVERIFY2(server.start(serverOptions(tls, true)), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    QSignalSpy connected(&client, &SmtpClient::connected);

    QCOMPARE(errorOf([&] {
                 client.connectToHost(kHost, server.port(), kUser,
                                      settings(Security(security), true, QStringLiteral("mala")));
             }),
             SmtpClient::kAuthRefused);
    QVERIFY(!client.isConnected());
    QCOMPARE(connected.count(), 0);
    // QTRY because QUIT may reach the server after connectToHost has already returned.
    QTRY_VERIFY(server.wire().contains("QUIT\r\n"));
    QVERIFY(!server.wire().contains("MAIL FROM"));
}

// Requesting STARTTLS from a server that does not offer it must stop right after EHLO.
void TstSmtpSeguro::startTlsNotOffered()
{
    // A plain server: it offers neither STARTTLS nor, without TLS, AUTH.
    SmtpTestServer server;
    QVERIFY2(server.start(serverOptions(QString(), false)), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());

    QCOMPARE(errorOf([&] {
                 client.connectToHost(kHost, server.port(), kUser,
                                      settings(Security::StartTls, true));
             }),
             SmtpClient::kNoStartTls);
    QVERIFY(!client.isConnected());
    QTRY_VERIFY(server.wire().endsWith("QUIT\r\n"));
    const QByteArray wire = server.wire();
    // An exact comparison proves nothing besides EHLO and QUIT was sent, so no AUTH line and no
    // password.
    QCOMPARE(wire, "EHLO " + kUser.toLatin1() + "\r\nQUIT\r\n");
    QVERIFY(!wire.contains(kPassword.toUtf8()));
    QVERIFY(server.records(QStringLiteral("auth")).isEmpty());
}

// Four rows pair each TLS mode with a certificate naming another host or signed by an unknown
// authority. problem is the text the error must contain.
void TstSmtpSeguro::certificateRefused_data()
{
    QTest::addColumn<QString>("tls");
    QTest::addColumn<int>("security");
    QTest::addColumn<int>("certificate");
    QTest::addColumn<QString>("problem");
    const auto other = int(TestCertificates::Server::OtherHost);
    const auto unknown = int(TestCertificates::Server::UnknownAuthority);
    const QString wrongName = QStringLiteral("no es el de \"localhost\"");
    const QString unknownAuthority = QStringLiteral("autoridad desconocida");
    QTest::newRow("STARTTLS, other host")
        << QStringLiteral("starttls") << int(Security::StartTls) << other << wrongName;
    QTest::newRow("STARTTLS, unknown authority")
        << QStringLiteral("starttls") << int(Security::StartTls) << unknown << unknownAuthority;
    QTest::newRow("TLS, other host")
        << QStringLiteral("implicit") << int(Security::Tls) << other << wrongName;
    QTest::newRow("TLS, unknown authority")
        << QStringLiteral("implicit") << int(Security::Tls) << unknown << unknownAuthority;
}

// Every rejection must carry the fixed prefix plus the specific problem. No AUTH reaches the
// server, because verification fails before authentication.
void TstSmtpSeguro::certificateRefused()
{
    QFETCH(QString, tls);
    QFETCH(int, security);
    QFETCH(int, certificate);
    QFETCH(QString, problem);
    SmtpTestServer server;
    QVERIFY2(server.start(serverOptions(tls, true, TestCertificates::Server(certificate))),
             qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    QSignalSpy connected(&client, &SmtpClient::connected);

    const QString error = errorOf([&] {
        client.connectToHost(kHost, server.port(), kUser, settings(Security(security), true));
    });
    QVERIFY2(error.startsWith(QStringLiteral("Certificado del servidor rechazado: ")),
             qPrintable(error));
    QVERIFY2(error.contains(problem), qPrintable(error));
    QVERIFY(!client.isConnected());
    QCOMPARE(connected.count(), 0);
    QVERIFY(server.records(QStringLiteral("auth")).isEmpty());
    QVERIFY(!server.wire().contains("AUTH"));
}

// Authentication over an unencrypted link is refused before connecting. sessionCount 0 proves the
// server never saw a session.
void TstSmtpSeguro::authenticationWithoutTlsRefusedBeforeConnecting()
{
    SmtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    QCOMPARE(errorOf([&] {
                 client.connectToHost(kHost, server.port(), kUser, settings(Security::None, true));
             }),
             SmtpClient::kAuthNeedsTls);
    QVERIFY(!client.isConnected());
    QCOMPARE(server.sessionCount(), 0);
}

// The server offers neither PLAIN nor LOGIN, so the client finds no mechanism it knows, fails with
// kNoAuthMechanism and sends no AUTH.
void TstSmtpSeguro::noMechanismTheClientKnows()
{
    SmtpTestServer server;
    SmtpTestServer::Options options = serverOptions(QStringLiteral("implicit"), true);
    options.excludeAuth = QStringList{QStringLiteral("PLAIN"), QStringLiteral("LOGIN")};
    QVERIFY2(server.start(options), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    QCOMPARE(errorOf([&] {
                 client.connectToHost(kHost, server.port(), kUser, settings(Security::Tls, true));
             }),
             SmtpClient::kNoAuthMechanism);
    QVERIFY(!client.isConnected());
    QVERIFY(server.records(QStringLiteral("auth")).isEmpty());
}

void TstSmtpSeguro::tlsWithPlainServer()
{
    // TLS from the start against a server that speaks plain SMTP: the handshake fails and
    // the password stays home.
    SmtpTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    SmtpClient client(shortTimeouts());
    QCOMPARE(errorOf([&] {
                 client.connectToHost(kHost, server.port(), kUser, settings(Security::Tls, true));
             }),
             SmtpClient::kTlsFailed);
    QVERIFY(!client.isConnected());
    // Both raw and Base64 forms are searched, since SMTP AUTH PLAIN and LOGIN carry credentials
    // Base64-encoded.
    QVERIFY(!server.wire().contains(kPassword.toUtf8()));
    QVERIFY(!server.wire().contains(kPassword.toUtf8().toBase64()));
}

// Runs the tests with a QCoreApplication, as no GUI is needed.
QTEST_GUILESS_MAIN(TstSmtpSeguro)
#include "tst_smtpseguro.moc"
