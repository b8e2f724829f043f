/*
 * Turns Qt's TLS errors into one Spanish message for the user, and builds a TLS configuration that
 * verifies the server. certificateProblem scans the errors in order and stops at the first known
 * kind. verifyingConfiguration starts from Qt's default configuration and requires peer
 * verification. Only when extra PEM authorities are given does it add them to the system ones.
 */
#include "platform/CertificateProblem.h"

#include <QSslCertificate>
#include <QSslSocket>

namespace pulsara::network
{

QString certificateProblem(const QList<QSslError> &errors, const QString &host)
{
    const QString prefix = QStringLiteral("Certificado del servidor rechazado: ");
    // Unknown kinds are skipped, not final. With [CertificateExpired, HostNameMismatch] the user
    // sees only "ha caducado".
    for (const QSslError &error : errors) {
        switch (error.error()) {
        case QSslError::HostNameMismatch:
            return prefix + QStringLiteral("no es el de \"%1\"").arg(host);
        case QSslError::CertificateExpired:
            return prefix + QStringLiteral("ha caducado");
        case QSslError::CertificateNotYetValid:
            return prefix + QStringLiteral("aún no es válido");
        case QSslError::CertificateRevoked:
            return prefix + QStringLiteral("ha sido revocado");
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return prefix + QStringLiteral("lo firma una autoridad desconocida");
        default:
            break;
        }
    }
    // Reached only when no error was of a known kind; an empty list yields the prefix alone.
    return prefix + (errors.isEmpty() ? QString() : errors.first().errorString());
}

QSslConfiguration verifyingConfiguration(const QList<QByteArray> &extraCaCertificates)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::SecureProtocols);
    // setCaCertificates replaces the whole list, so the system authorities are copied first and
    // the extra ones appended.
    if (!extraCaCertificates.isEmpty()) {
        QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
        for (const QByteArray &pem : extraCaCertificates)
            authorities += QSslCertificate::fromData(pem, QSsl::Pem);
        config.setCaCertificates(authorities);
    }
    return config;
}

} // namespace pulsara::network
