#include "TestSupport.h"

#include "security/Contrasenas.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QTest>

using namespace pulsara;

namespace
{

const QString kServidor = QStringLiteral("smtp.example.com");
const QString kLogin = QStringLiteral("juan@example.com");
const QString kCuenta = QStringLiteral("juan@example.com@smtp.example.com");
const QString kClave = QStringLiteral("Clave-secreta-9");
// The entry's name in the keyring, where the user sees it.
const QString kEtiqueta = QStringLiteral("Pulsara: juan@example.com@smtp.example.com");
// Where earlier versions kept every account.
const QString kAntigua = QStringLiteral("Pulsara");

} // namespace

// The password in a real keyring conversation: QtKeychain talks to a stand-in for KDE's wallet
// daemon on the private session bus that dbus-run-session gives this test (the folder QtKeychain
// names there is the label a secret-service keyring shows).
class TstLlavero : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void guardadaConSuEtiqueta();
    void laDeUnaVersionAnteriorSeMueve();
    void quitarBorraAmbas();

private:
    QString leer(const QString &carpeta);
    void escribir(const QString &carpeta, const QString &clave);

    QProcess m_cartera;
    std::unique_ptr<QDBusInterface> m_kwallet;
    int m_preguntas = 0;
};

void TstLlavero::initTestCase()
{
    QVERIFY2(qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("KDE"),
             "run under dbus-run-session with XDG_CURRENT_DESKTOP=KDE and KDE_SESSION_VERSION=5");
    test::prepareApplication();
    m_cartera.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_cartera.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(CARTERA_FALSA)});
    QVERIFY(m_cartera.waitForStarted());
    QVERIFY(m_cartera.waitForReadyRead(20000));
    QCOMPARE(m_cartera.readLine().trimmed(), QByteArray("listo"));
    m_kwallet = std::make_unique<QDBusInterface>(
        QStringLiteral("org.kde.kwalletd5"), QStringLiteral("/modules/kwalletd5"),
        QStringLiteral("org.kde.KWallet"), QDBusConnection::sessionBus());
    QVERIFY(m_kwallet->isValid());
}

void TstLlavero::cleanupTestCase()
{
    m_kwallet.reset();
    m_cartera.kill();
    m_cartera.waitForFinished();
}

void TstLlavero::init()
{
    m_preguntas = 0;
    // Each test starts with an empty wallet; the password prompt must not show.
    m_kwallet->call(QStringLiteral("removeEntry"), 1, kEtiqueta, kCuenta, QString());
    m_kwallet->call(QStringLiteral("removeEntry"), 1, kAntigua, kCuenta, QString());
    test::onNextModal(this, [this](QWidget *modal) {
        ++m_preguntas;
        modal->close();
    });
}

QString TstLlavero::leer(const QString &carpeta)
{
    const QDBusReply<QString> r =
        m_kwallet->call(QStringLiteral("readPassword"), 1, carpeta, kCuenta, QString());
    return r.isValid() ? r.value() : QStringLiteral("(error)");
}

void TstLlavero::escribir(const QString &carpeta, const QString &clave)
{
    const QDBusReply<int> r =
        m_kwallet->call(QStringLiteral("writePassword"), 1, carpeta, kCuenta, clave, QString());
    QVERIFY(r.isValid());
}

void TstLlavero::guardadaConSuEtiqueta()
{
    Contrasenas contrasenas;
    QVERIFY(contrasenas.poner(kServidor, kLogin, kClave, true));
    QCOMPARE(leer(kEtiqueta), kClave);
    QCOMPARE(leer(kAntigua), QString());

    // A new run reads it back without asking.
    Contrasenas otra;
    QCOMPARE(otra.obtener(nullptr, 0, kServidor, kLogin, true), std::optional<QString>(kClave));
    QCOMPARE(m_preguntas, 0);
}

void TstLlavero::laDeUnaVersionAnteriorSeMueve()
{
    escribir(kAntigua, kClave);
    Contrasenas contrasenas;
    QCOMPARE(contrasenas.obtener(nullptr, 0, kServidor, kLogin, true),
             std::optional<QString>(kClave));
    QCOMPARE(m_preguntas, 0);
    QCOMPARE(leer(kEtiqueta), kClave);
    QCOMPARE(leer(kAntigua), QString());
}

void TstLlavero::quitarBorraAmbas()
{
    escribir(kAntigua, QStringLiteral("vieja"));
    escribir(kEtiqueta, kClave);
    Contrasenas contrasenas;
    contrasenas.quitarDelLlavero(kServidor, kLogin);
    QCOMPARE(leer(kEtiqueta), QString());
    QCOMPARE(leer(kAntigua), QString());
}

QTEST_MAIN(TstLlavero)
#include "tst_llavero.moc"
