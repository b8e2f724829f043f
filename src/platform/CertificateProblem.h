#pragma once

#include <QList>
#include <QSslError>
#include <QString>

namespace pulsara::network
{

// What the user is told about a server certificate that could not be verified: the first
// error of a known kind decides ("ha caducado", "lo firma una autoridad desconocida", ...);
// without one, the first error's own text.
QString certificateProblem(const QList<QSslError> &errors, const QString &host);

} // namespace pulsara::network
