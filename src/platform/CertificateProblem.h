#pragma once

#include <QList>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

namespace pulsara::network
{

// What the user is told about a server certificate that could not be verified: the first
// error of a known kind decides ("ha caducado", "lo firma una autoridad desconocida", ...);
// without one, the first error's own text.
QString certificateProblem(const QList<QSslError> &errors, const QString &host);

// TLS that verifies the server's certificate against the system's authorities and the extra
// ones given (a test's own authority), as PEM.
QSslConfiguration verifyingConfiguration(const QList<QByteArray> &extraCaCertificates);

} // namespace pulsara::network
