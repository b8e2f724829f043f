#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace pulsara::test
{

// Debian's own python3, which has python3-aiosmtpd; the first python3 on the PATH may not.
QString systemPython();

// Every byte 7-bit, every CR followed by LF and every LF preceded by CR: mail as it may
// go on the wire.
bool isSevenBitWithCrLf(const QByteArray &bytes);

// A port on 127.0.0.1 that nothing listens on: bound, then released.
quint16 unusedPort();

// What Python's standard mail parser (email.policy.default) makes of raw mail bytes
// (parse_mail.py): "headers" ([name, decoded value] pairs), "from_name", "from_address",
// "to", "cc", "content_type", "charset", "body" (decoded) and "defects" (empty when sound).
// On a failure of the script itself: {"error": text}.
QJsonObject parseMail(const QByteArray &raw);

// One of the loopback server scripts of tests/support, run by the system python3. It listens
// on 127.0.0.1 on a free port and records what it sees as JSON lines in a temporary file.
// The server stops when this object goes (its stdin closes).
class LoopbackServer
{
public:
    LoopbackServer() = default;
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    quint16 port() const { return m_port; }
    // Why start() failed: the script's error output.
    QString errorText() const { return m_error; }
    void stop();

    // The records of the given type ("wire", "message", "request", "connect"), oldest first.
    QList<QJsonObject> records(const QString &type) const;
    // The bytes the clients sent, as they came; session 0: all sessions one after the other.
    QByteArray wire(int session = 0) const;
    // How many connections the server has taken.
    int sessionCount() const;

protected:
    bool startScript(const QString &script, const QStringList &arguments);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_recordPath;
    quint16 m_port = 0;
    QString m_error;
};

// smtp_server.py: a real SMTP server (aiosmtpd).
class SmtpTestServer : public LoopbackServer
{
public:
    struct Options {
        QStringList refuseRecipients; // answered with 550
        bool refuseData = false;      // the end of the data answered with 554
        QString dropAt;               // HELO, MAIL, RCPT, DATA, DOT, RSET or QUIT: close, no reply
        QString reply421At;           // the same steps: answer 421 and close
        int faultNth = 0;             // the drop or 421 only the Nth time its step comes
        int slowDataMs = 0;           // the end of the data answered only after this wait
        QString tls;                  // "starttls" (required) or "implicit"; empty: plain
        QString certFile;             // the server's certificate and key, with tls
        QString keyFile;
        QString user; // with a user, authentication is required
        QString password;
        QStringList excludeAuth; // mechanisms not offered: "PLAIN", "LOGIN"
    };
    struct Message {
        int session = 0;
        QString helo;
        QString mailFrom;
        QStringList rcptTos;
        QByteArray raw; // as received, dot-stuffing removed
        bool accepted = false;
        bool tls = false;  // the message came over TLS
        QString authLogin; // the login the session authenticated with
    };

    bool start(const Options &options);
    bool start() { return start(Options()); }
    QList<Message> messages() const;
};

// A certificate authority made with openssl in a temporary folder, for the tests to trust,
// and server certificates: for "localhost" signed by it, for another host name signed by
// it, and for "localhost" signed by an authority nobody trusts.
class TestCertificates
{
public:
    enum class Server { Localhost, OtherHost, UnknownAuthority };

    bool create();
    QString errorText() const { return m_error; }
    QList<QByteArray> authority() const; // as PEM
    QString certFile(Server server) const;
    QString keyFile(Server server) const;

private:
    bool openssl(const QStringList &arguments);
    bool makeAuthority(const QString &name);
    bool makeServer(const QString &name, const QString &authority, const QString &altNames);

    QTemporaryDir m_dir;
    QString m_error;
};

// scripted_server.py: plays fixed steps ("send:TEXT", "trickle:TEXT", "read", "close") on
// each connection, then listens silently.
class ScriptedServer : public LoopbackServer
{
public:
    bool start(const QStringList &steps);
};

// http_server.py: answers every request with the given status and body, or with drop set
// closes the connection without an answer.
class HttpTestServer : public LoopbackServer
{
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The first header of that name (any case), or a null array.
        QByteArray header(const QByteArray &name) const;
    };

    bool start(int status = 200, const QByteArray &body = "OK", bool drop = false);
    // The same over TLS with the given certificate and key.
    bool startTls(const QString &certFile, const QString &keyFile, int status,
                  const QByteArray &body);
    // Answers 200 announcing a body of 10^12 bytes, then sends bytes without end (endless)
    // or none at all, keeping the connection open.
    bool startUnending(bool endless);
    QList<Request> requests() const;
};

} // namespace pulsara::test
