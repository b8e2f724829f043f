/*
 * Checks that certificateProblem turns a list of SSL errors and a host name into one line of text
 * for the user. Each data row gives error codes and the exact text expected, all starting with the
 * same prefix. The test wraps each code in a QSslError and compares the result for the host
 * "localhost". Rows cover each named kind, the order when several errors mix, and an empty list.
 */
#include "platform/CertificateProblem.h"

#include <QtTest>

using pulsara::network::certificateProblem;

namespace
{

// Every expected text starts with this; the "no error" row expects it alone.
const QString kPrefix = QStringLiteral("Certificado del servidor rechazado: ");
// Every error kind in the unknown-authority loop below expects this same text.
const QString kUnknownAuthority = QStringLiteral("lo firma una autoridad desconocida");

} // namespace

class TstCertificados : public QObject
{
    Q_OBJECT

private slots:
    void textOfEachError_data();
    void textOfEachError();
};

void TstCertificados::textOfEachError_data()
{
    // Rows hold bare enum codes; the test builds the QSslError objects itself.
    QTest::addColumn<QList<QSslError::SslError>>("errors");
    QTest::addColumn<QString>("shown");

    using E = QSslError;
    QTest::newRow("another host's name") << QList<E::SslError>{E::HostNameMismatch}
                                         << kPrefix + QStringLiteral("no es el de \"localhost\"");
    QTest::newRow("expired") << QList<E::SslError>{E::CertificateExpired}
                             << kPrefix + QStringLiteral("ha caducado");
    QTest::newRow("not yet valid") << QList<E::SslError>{E::CertificateNotYetValid}
                                   << kPrefix + QStringLiteral("aún no es válido");
    QTest::newRow("revoked") << QList<E::SslError>{E::CertificateRevoked}
                             << kPrefix + QStringLiteral("ha sido revocado");
    // addRow puts the error's number in each row name, so the six rows stay distinct and a failure
    // names its code.
    for (const E::SslError unknown :
         {E::SelfSignedCertificate, E::SelfSignedCertificateInChain,
          E::UnableToGetLocalIssuerCertificate, E::UnableToGetIssuerCertificate,
          E::UnableToVerifyFirstCertificate, E::CertificateUntrusted})
        QTest::addRow("unknown authority, error %d", int(unknown))
            << QList<E::SslError>{unknown} << kPrefix + kUnknownAuthority;

    // The first error of a known kind decides, wherever it stands.
    QTest::newRow("known kind after another")
        << QList<E::SslError>{E::CertificateSignatureFailed, E::CertificateExpired}
        << kPrefix + QStringLiteral("ha caducado");
    QTest::newRow("first known kind wins")
        << QList<E::SslError>{E::CertificateNotYetValid, E::HostNameMismatch}
        << kPrefix + QStringLiteral("aún no es válido");
    // Without one, the first error says it in its own words.
    QTest::newRow("no known kind")
        << QList<E::SslError>{E::CertificateSignatureFailed, E::InvalidPurpose}
        << kPrefix + QSslError(E::CertificateSignatureFailed).errorString();
    QTest::newRow("no error") << QList<E::SslError>{} << kPrefix;
}

void TstCertificados::textOfEachError()
{
    QFETCH(QList<QSslError::SslError>, errors);
    QFETCH(QString, shown);

    QList<QSslError> sslErrors;
    for (const QSslError::SslError error : errors)
        sslErrors << QSslError(error);
    // "localhost" must match the host quoted in the host-name-mismatch row.
    QCOMPARE(certificateProblem(sslErrors, QStringLiteral("localhost")), shown);
}

// Runs without creating an application object.
QTEST_APPLESS_MAIN(TstCertificados)
#include "tst_certificados.moc"
