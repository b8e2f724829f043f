// The HTTP requests of the network library, over Qt's network access: the web gateway's form
// post and the SMS gateway server's GET.

#include "platform/CertificateProblem.h"
#include "platform/HttpPost.h"
#include "platform/NetworkModule.h"
#include "platform/ShownText.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>

namespace pulsara::network
{

namespace
{

// How much of the answer's body is kept.
constexpr qint64 kMaxAnswer = 4096;

// Errors of the 2xx ("content") and 4xx ("server") ranges of QNetworkReply mean an HTTP
// answer with an error status arrived; the others mean there was no usable answer.
bool isHttpAnswer(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return code == 0 || (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

// The form's bytes, readable once only. When the server drops the connection without an
// answer, the network layer would send the request again on a new connection, and the
// gateway could deliver the message twice; a body that cannot be read a second time turns
// that retry into an error instead.
class BodyReadOnce : public QIODevice
{
public:
    explicit BodyReadOnce(const QByteArray &data) : m_data(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return m_data.size() - m_pos + QIODevice::bytesAvailable();
    }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(m_data.size()) - m_pos);
        if (n <= 0)
            return -1;
        memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// Waits for the reply's answer: see pulsara::postForm. A certificate that could not be
// verified is told as the mail server's is.
QByteArray answerOf(QNetworkReply &reply, int timeoutMs, PostAbort *abort)
{
    // Once the status line and the headers are in, the server has answered: only the
    // body's first kMaxAnswer bytes are taken, and a body that never ends or never comes
    // does not hold the send.
    QByteArray answer;
    bool answered = false;
    QList<QSslError> sslErrors;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    const auto take = [&] {
        if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        answered = true;
        answer += reply.read(kMaxAnswer - answer.size());
        if (answer.size() >= kMaxAnswer)
            loop.quit();
    };
    reply.setReadBufferSize(kMaxAnswer);
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &loop, take);
    QObject::connect(&reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&reply, &QNetworkReply::sslErrors, &loop,
                     [&](const QList<QSslError> &errors) { sslErrors += errors; });
    bool aborted = false;
    if (abort)
        abort->setOnAbort([&] {
            aborted = true;
            loop.quit();
        });
    const auto forget = qScopeGuard([abort] {
        if (abort)
            abort->setOnAbort({});
    });
    if (!reply.isFinished()) {
        timer.start(std::max(1, timeoutMs));
        loop.exec();
    }
    if (!reply.isFinished()) {
        reply.abort();
        if (answered)
            return answer;
        throw Error(aborted ? http::kAborted : timedOut ? http::kTimeout : http::kNoAnswer);
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!isHttpAnswer(reply.error()) || !status.isValid()) {
        if (answered)
            return answer; // dropped in the middle of the body: the answer was given
        if (!sslErrors.isEmpty())
            throw Error(certificateProblem(sslErrors, reply.url().host()));
        throw Error(reply.error() == QNetworkReply::NoError ? http::kNoAnswer
                                                            : shownLine(reply.errorString()));
    }
    answer += reply.read(kMaxAnswer - answer.size());
    return answer;
}

// Sends the request with the verb and the body (maybe empty) and waits for its answer. The
// body cannot be read twice: a connection dropped before the answer ends the request
// instead of sending it again, since the server may have acted on it already.
QByteArray exchange(QNetworkRequest request, const QByteArray &verb, const QByteArray &body,
                    int timeoutMs, PostAbort *abort)
{
    if (abort && abort->aborted())
        throw Error(http::kAborted);
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    BodyReadOnce device(body);
    // Deleted before the manager and the body.
    const std::unique_ptr<QNetworkReply> reply(
        verb == "POST" ? manager.post(request, &device)
                       : manager.sendCustomRequest(request, verb, &device));
    return answerOf(*reply, timeoutMs, abort);
}

QByteArray postNow(const QUrl &url, const QByteArray &body, const QString &contentType,
                   int timeoutMs, PostAbort *abort)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return exchange(request, QByteArrayLiteral("POST"), body, timeoutMs, abort);
}

QByteArray getNow(const QUrl &url, const QList<QByteArray> &extraCaCertificates, int timeoutMs,
                  PostAbort *abort)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setSslConfiguration(verifyingConfiguration(extraCaCertificates));
    return exchange(request, QByteArrayLiteral("GET"), {}, timeoutMs, abort);
}

} // namespace

bool postForm(const QUrl &url, const QByteArray &body, const QString &contentType, int timeoutMs,
              PostAbort *abort, QByteArray &answer, QString &error)
{
    return carriedOut([&] { answer = postNow(url, body, contentType, timeoutMs, abort); }, error);
}

bool httpGet(const QUrl &url, const QList<QByteArray> &extraCaCertificates, int timeoutMs,
             PostAbort *abort, QByteArray &answer, QString &error)
{
    return carriedOut([&] { answer = getNow(url, extraCaCertificates, timeoutMs, abort); }, error);
}

} // namespace pulsara::network
