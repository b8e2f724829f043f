/*
 * Runs Python loopback server scripts and openssl as child processes for tests. startScript
 * launches a script with a record path inside the object's temporary folder and takes the port
 * from the script's first output line. records() then filters that file's JSON lines by type.
 * SmtpTestServer, ScriptedServer and HttpTestServer turn their options into script arguments and
 * their records into structs. TestCertificates runs openssl in its own temporary folder to make
 * two authorities and three server certificates. parseMail pipes mail bytes through a parsing
 * script and returns the JSON object it prints.
 */
#include "LoopbackServers.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

namespace pulsara::test
{

namespace
{

// kStartMs bounds each wait for a child to start, report or finish. kStopMs bounds each of stop's
// two waits, so stop can take about ten seconds.
constexpr int kStartMs = 20000;
constexpr int kStopMs = 5000;

// A value that is not an array gives an empty list, and items that are not strings become empty
// strings.
QStringList toStringList(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &item : value.toArray())
        out << item.toString();
    return out;
}

QByteArray fromBase64(const QJsonValue &value)
{
    // A missing or non-string value decodes to empty bytes.
    return QByteArray::fromBase64(value.toString().toLatin1());
}

} // namespace

QString systemPython()
{
    return QStringLiteral("/usr/bin/python3");
}

bool isSevenBitWithCrLf(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uchar>(bytes[i]);
        // A CR at the very end fails because mid returns nothing, and an LF at index 0 fails too.
        // So "a\r\nb" passes, while "a\nb" and "a\r" do not.
        if (b >= 0x80 || (b == '\r' && bytes.mid(i + 1, 1) != "\n") ||
            (b == '\n' && (i == 0 || bytes[i - 1] != '\r')))
            return false;
    }
    return true;
}

quint16 unusedPort()
{
    QTcpServer server;
    // Port 0 lets the system pick a free port. Failing to listen gives 0.
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

QJsonObject parseMail(const QByteArray &raw)
{
    QProcess process;
    // PULSARA_TEST_SUPPORT_DIR is a string literal joined to the script name at compile time.
    process.start(systemPython(), {QStringLiteral(PULSARA_TEST_SUPPORT_DIR "/parse_mail.py")});
    if (!process.waitForStarted(kStartMs))
        return {{QStringLiteral("error"), process.errorString()}};
    process.write(raw);
    // Closing stdin gives the script end of input. Without it, the script would keep reading and
    // waitForFinished would time out.
    process.closeWriteChannel();
    // A timeout or a non-zero exit gives an error object holding stderr. Output that is not a JSON
    // object gives an empty object.
    if (!process.waitForFinished(kStartMs) || process.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromLocal8Bit(process.readAllStandardError())}};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

bool LoopbackServer::startScript(const QString &script, const QStringList &arguments)
{
    // An earlier server is stopped first so one object can be started again. Its record file is
    // removed so old records do not mix with new ones.
    stop();
    m_error.clear();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_recordPath = m_dir.filePath(QStringLiteral("record.jsonl"));
    QFile::remove(m_recordPath);
    // The command line is the script path, then --record with the file, then the caller's
    // arguments.
    QStringList args{QStringLiteral(PULSARA_TEST_SUPPORT_DIR "/") + script,
                     QStringLiteral("--record"), m_recordPath};
    args += arguments;
    m_process.setProgram(systemPython());
    m_process.setArguments(args);
    m_process.start();
    if (!m_process.waitForStarted(kStartMs)) {
        m_error = m_process.errorString();
        return false;
    }
    // The script reports its port as its first whole line. If it exits, or prints nothing within
    // kStartMs, its stderr becomes the error text.
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || !m_process.waitForReadyRead(kStartMs)) {
            m_error = QString::fromLocal8Bit(m_process.readAllStandardError());
            if (m_error.isEmpty())
                m_error = QStringLiteral("the server did not report its port");
            stop();
            return false;
        }
    }
    // A line that is not a number converts to 0, which the next check rejects.
    m_port = quint16(m_process.readLine().trimmed().toUInt());
    if (m_port == 0) {
        m_error = QStringLiteral("the server reported no port");
        stop();
        return false;
    }
    return true;
}

void LoopbackServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Closing stdin is how a script is told to stop. Only one that has not exited after
        // kStopMs is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kStopMs)) {
            m_process.kill();
            m_process.waitForFinished(kStopMs);
        }
    }
    // The record path is kept, so records stay readable after the server stops.
    m_port = 0;
}

QList<QJsonObject> LoopbackServer::records(const QString &type) const
{
    QList<QJsonObject> out;
    QFile file(m_recordPath);
    // Before any start the record path is empty, the open fails, and the result is an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // The server may be writing the last line right now.
        if (!line.endsWith('\n'))
            break;
        // A line that does not parse gives an empty object, whose type matches nothing, so it is
        // skipped.
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.value(QLatin1String("type")).toString() == type)
            out << record;
    }
    return out;
}

QByteArray LoopbackServer::wire(int session) const
{
    QByteArray out;
    for (const QJsonObject &record : records(QStringLiteral("wire")))
        if (session == 0 || record.value(QLatin1String("session")).toInt() == session)
            out += fromBase64(record.value(QLatin1String("data")));
    return out;
}

int LoopbackServer::sessionCount() const
{
    // The script writes one "connect" record per accepted connection.
    return int(records(QStringLiteral("connect")).size());
}

bool SmtpTestServer::start(const Options &options)
{
    QStringList args;
    // The flag repeats once per refused address.
    for (const QString &address : options.refuseRecipients)
        args << QStringLiteral("--refuse-rcpt") << address;
    if (options.refuseData)
        args << QStringLiteral("--refuse-data");
    if (!options.dropAt.isEmpty())
        args << QStringLiteral("--drop-at") << options.dropAt;
    if (!options.reply421At.isEmpty())
        args << QStringLiteral("--reply421-at") << options.reply421At;
    // Only positive counts are passed, so zero leaves the script's own behaviour.
    if (options.faultNth > 0)
        args << QStringLiteral("--fault-nth") << QString::number(options.faultNth);
    if (options.slowDataMs > 0)
        args << QStringLiteral("--slow-data") << QString::number(options.slowDataMs);
    // A TLS mode also passes the certificate and key files, so those must be set with it.
    if (!options.tls.isEmpty())
        args << QStringLiteral("--tls") << options.tls << QStringLiteral("--cert")
             << options.certFile << QStringLiteral("--key") << options.keyFile;
    if (!options.user.isEmpty())
        args << QStringLiteral("--user") << options.user << QStringLiteral("--password")
             << options.password;
    for (const QString &mechanism : options.excludeAuth)
        args << QStringLiteral("--exclude-auth") << mechanism;
    return startScript(QStringLiteral("smtp_server.py"), args);
}

QList<SmtpTestServer::Message> SmtpTestServer::messages() const
{
    QList<Message> out;
    // Missing fields keep the Message defaults: 0, empty text or false.
    for (const QJsonObject &record : records(QStringLiteral("message"))) {
        Message message;
        message.session = record.value(QLatin1String("session")).toInt();
        message.helo = record.value(QLatin1String("helo")).toString();
        message.mailFrom = record.value(QLatin1String("mail_from")).toString();
        message.rcptTos = toStringList(record.value(QLatin1String("rcpt_tos")));
        message.raw = fromBase64(record.value(QLatin1String("raw")));
        message.accepted = record.value(QLatin1String("accepted")).toBool();
        message.tls = record.value(QLatin1String("tls")).toBool();
        message.authLogin = record.value(QLatin1String("auth_login")).toString();
        out << message;
    }
    return out;
}

bool TestCertificates::openssl(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // openssl is found on the PATH and run inside the temporary folder, so its relative file names
    // land there.
    process.start(QStringLiteral("openssl"), arguments);
    // This covers failing to start or to finish in time, a crash, and a non-zero exit. The error
    // joins the arguments, Qt's error string and stderr.
    if (!process.waitForFinished(kStartMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2 %3")
                      .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                           QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool TestCertificates::makeAuthority(const QString &name)
{
    // The result is a self-signed authority with an unencrypted P-256 key, valid two days, marked
    // as a critical CA allowed to sign certificates. It writes name.key and name.crt.
    return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                    QStringLiteral("-out"), name + QStringLiteral(".crt"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=Pulsara test authority ") + name, QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
}

bool TestCertificates::makeServer(const QString &name, const QString &authority,
                                  const QString &altNames)
{
    // The extension file makes the certificate a non-CA server certificate whose alternative names
    // are altNames. A write error stops here with the file's error text.
    QFile extensions(m_dir.filePath(name + QStringLiteral(".ext")));
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                         "subjectAltName=" +
                         altNames.toLatin1() + "\n") < 0) {
        m_error = extensions.errorString();
        return false;
    }
    extensions.close();
    // The first call makes the key and a signing request; the second signs it with the authority's
    // files. -CAcreateserial writes a serial file in the folder, and && stops at the first failing
    // step.
    return openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                    QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                    name + QStringLiteral(".key"), QStringLiteral("-out"),
                    name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=") + name}) &&
           openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    name + QStringLiteral(".csr"), QStringLiteral("-CA"),
                    authority + QStringLiteral(".crt"), QStringLiteral("-CAkey"),
                    authority + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                    name + QStringLiteral(".ext"), QStringLiteral("-out"),
                    name + QStringLiteral(".crt")});
}

bool TestCertificates::create()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Authorities are made before the servers they sign. "other-host" names only another host, and
    // "unknown" names localhost but is signed by "unknown-ca", which authority() never returns.
    return makeAuthority(QStringLiteral("ca")) && makeAuthority(QStringLiteral("unknown-ca")) &&
           makeServer(QStringLiteral("localhost"), QStringLiteral("ca"),
                      QStringLiteral("DNS:localhost,IP:127.0.0.1")) &&
           makeServer(QStringLiteral("other-host"), QStringLiteral("ca"),
                      QStringLiteral("DNS:otro.example")) &&
           makeServer(QStringLiteral("unknown"), QStringLiteral("unknown-ca"),
                      QStringLiteral("DNS:localhost,IP:127.0.0.1"));
}

QList<QByteArray> TestCertificates::authority() const
{
    QList<QByteArray> pem;
    // Only ca.crt is read, so before create, or after it fails, the list is empty.
    for (const QSslCertificate &c :
         QSslCertificate::fromPath(m_dir.filePath(QStringLiteral("ca.crt"))))
        pem << c.toPem();
    return pem;
}

namespace
{

QString serverName(TestCertificates::Server server)
{
    // Any value not matched, UnknownAuthority included, maps to "unknown".
    switch (server) {
    case TestCertificates::Server::Localhost:
        return QStringLiteral("localhost");
    case TestCertificates::Server::OtherHost:
        return QStringLiteral("other-host");
    case TestCertificates::Server::UnknownAuthority:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

QString TestCertificates::certFile(Server server) const
{
    return m_dir.filePath(serverName(server) + QStringLiteral(".crt"));
}

QString TestCertificates::keyFile(Server server) const
{
    return m_dir.filePath(serverName(server) + QStringLiteral(".key"));
}

bool ScriptedServer::start(const QStringList &steps)
{
    return startScript(QStringLiteral("scripted_server.py"), steps);
}

QByteArray HttpTestServer::Request::header(const QByteArray &name) const
{
    // The first header whose name matches in any case wins; none gives a null array.
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

bool HttpTestServer::start(int status, const QByteArray &body, bool drop)
{
    // The body travels as UTF-8 text in a command-line argument.
    QStringList args{QStringLiteral("--status"), QString::number(status), QStringLiteral("--body"),
                     QString::fromUtf8(body)};
    if (drop)
        args << QStringLiteral("--drop");
    return startScript(QStringLiteral("http_server.py"), args);
}

bool HttpTestServer::startTls(const QString &certFile, const QString &keyFile, int status,
                              const QByteArray &body)
{
    return startScript(QStringLiteral("http_server.py"),
                       {QStringLiteral("--status"), QString::number(status),
                        QStringLiteral("--body"), QString::fromUtf8(body), QStringLiteral("--cert"),
                        certFile, QStringLiteral("--key"), keyFile});
}

bool HttpTestServer::startUnending(bool endless)
{
    // A true argument sends bytes without end; false sends none and keeps the connection open.
    return startScript(QStringLiteral("http_server.py"),
                       {endless ? QStringLiteral("--endless") : QStringLiteral("--stall")});
}

QList<HttpTestServer::Request> HttpTestServer::requests() const
{
    QList<Request> out;
    for (const QJsonObject &record : records(QStringLiteral("request"))) {
        Request request;
        request.method = record.value(QLatin1String("method")).toString().toLatin1();
        request.path = record.value(QLatin1String("path")).toString().toLatin1();
        // Each header is a [name, value] array; missing entries become empty arrays.
        for (const QJsonValue &pair : record.value(QLatin1String("headers")).toArray())
            request.headers.append({pair.toArray().at(0).toString().toLatin1(),
                                    pair.toArray().at(1).toString().toLatin1()});
        request.body = fromBase64(record.value(QLatin1String("body")));
        out << request;
    }
    return out;
}

} // namespace pulsara::test
