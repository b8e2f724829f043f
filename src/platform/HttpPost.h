#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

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
} // namespace http

// POSTs the body to the URL with the given content type, directly (no proxy, no redirects
// followed), waiting in a local event loop so the windows keep working. Any HTTP answer,
// whatever its status, counts as success as soon as its status line and headers are in;
// the start of its body, at most 4 KB of it, is returned (what has arrived when the body
// ends, stalls until the time-out or reaches that size). A request that cannot be
// carried out (refused or dropped connection, unknown host, time-out) throws pulsara::Error.
QByteArray postForm(const QUrl &url, const QByteArray &body, const QString &contentType,
                    int timeoutMs = 30000);

// application/x-www-form-urlencoded form data from raw bytes (Windows-1252 text): names and
// values percent-encoded, letters, digits and "*-._" kept, a space as '+', pairs joined
// with '&'. So "&", "=", "+", "%" and line breaks in a value stay inside that value.
QByteArray formUrlEncode(const QList<QPair<QByteArray, QByteArray>> &fields);

} // namespace pulsara
