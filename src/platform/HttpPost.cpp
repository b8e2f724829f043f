#include "platform/HttpPost.h"

#include "platform/Error.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace pulsara
{

namespace
{

// Errors of the 2xx ("content") and 4xx ("server") ranges of QNetworkReply mean an HTTP
// answer with an error status arrived; the others mean there was no usable answer.
bool isHttpAnswer(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return code == 0 || (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

void appendEncoded(QByteArray &out, const QByteArray &bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const auto b = static_cast<uchar>(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == '*' || b == '-' || b == '.' || b == '_') {
            out += char(b);
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
}

} // namespace

QByteArray postForm(const QUrl &url, const QByteArray &body, const QString &contentType,
                    int timeoutMs)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Deleted before the manager.
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        timer.start(std::max(1, timeoutMs));
        loop.exec();
    }
    if (!reply->isFinished()) {
        reply->abort();
        throw Error(timedOut ? http::kTimeout : http::kNoAnswer);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!isHttpAnswer(reply->error()) || !status.isValid())
        throw Error(reply->error() == QNetworkReply::NoError ? http::kNoAnswer
                                                             : reply->errorString());
    return reply->readAll();
}

QByteArray formUrlEncode(const QList<QPair<QByteArray, QByteArray>> &fields)
{
    QByteArray out;
    bool first = true;
    for (const auto &field : fields) {
        if (!first)
            out += '&';
        first = false;
        appendEncoded(out, field.first);
        out += '=';
        appendEncoded(out, field.second);
    }
    return out;
}

} // namespace pulsara
