#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

namespace pulsara
{

// The error texts of a post that could not be carried out for a reason of its own; other
// failures carry the network layer's text ("Conexión rechazada", with Qt's Spanish
// translations that the program loads at start).
namespace http
{
inline const QString kTimeout =
    QStringLiteral("Se ha agotado el tiempo de espera de la respuesta del servidor web");
inline const QString kNoAnswer = QStringLiteral("El servidor web no ha enviado ninguna respuesta");
inline const QString kAborted = QStringLiteral("Envío detenido");
// How long a post waits for the answer's status line and headers.
inline constexpr int kTimeoutMs = 30000;
} // namespace http

// Stops a post from a handler that runs while the post waits (the user stopped the send): the
// post closes its connection and ends at once with http::kAborted, unless the answer had come
// already. A post handed a stopped one ends before it sends anything.
class PostAbort
{
public:
    void abort()
    {
        m_aborted = true;
        if (m_onAbort)
            m_onAbort();
    }
    bool aborted() const { return m_aborted; }
    // Set by the post while it waits: what ends the wait.
    void setOnAbort(std::function<void()> onAbort) { m_onAbort = std::move(onAbort); }

private:
    bool m_aborted = false;
    std::function<void()> m_onAbort;
};

// POSTs the body to the URL with the given content type, directly (no proxy, no redirects
// followed), waiting in a local event loop so the windows keep working. Any HTTP answer,
// whatever its status, counts as success as soon as its status line and headers are in;
// the start of its body, at most 4 KB of it, is returned (what has arrived when the body
// ends, stalls until the time-out or reaches that size). A request that cannot be
// carried out (refused or dropped connection, unknown host, time-out, stopped through `abort`)
// throws pulsara::Error.
QByteArray postForm(const QUrl &url, const QByteArray &body, const QString &contentType,
                    int timeoutMs = http::kTimeoutMs, PostAbort *abort = nullptr);

// GETs the URL the same way, and with the same answer. An https address is checked as the mail
// server's certificate is, against the system's authorities and `extraCaCertificates` (PEM);
// one that cannot be verified throws with the reason. The request goes once: a connection
// dropped before the answer is not tried again, since the server may have acted on it.
QByteArray httpGet(const QUrl &url, const QList<QByteArray> &extraCaCertificates = {},
                   int timeoutMs = http::kTimeoutMs, PostAbort *abort = nullptr);

// application/x-www-form-urlencoded form data from raw bytes (Windows-1252 text): names and
// values percent-encoded, letters, digits and "*-._" kept, a space as '+', pairs joined
// with '&'. So "&", "=", "+", "%" and line breaks in a value stay inside that value.
QByteArray formUrlEncode(const QList<QPair<QByteArray, QByteArray>> &fields);

} // namespace pulsara
