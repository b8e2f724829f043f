#include "TestSupport.h"

#include "security/Contrasenas.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace pulsara;

// The window's controls, by their object names.
QLineEdit *Clave(const QObject *v)
{
    return test::control<QLineEdit>(v, "Clave");
}

QPushButton *BitBtn1(const QObject *v)
{
    return test::control<QPushButton>(v, "BitBtn1");
}

namespace
{

const QString kServidor = QStringLiteral("smtp.example.com");
const QString kLogin = QStringLiteral("juan@example.com");
const QString kClave = QStringLiteral("Clave-secreta-9");

} // namespace

// A keyring that is there but never answers (one installed and never set up sits on its own
// prompt): the wait is bounded, the program's own prompt takes over, and the user is told the
// password was not kept.
class TstLlaveroMudo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void noResponde();

private:
    QProcess m_cartera;
};

void TstLlaveroMudo::initTestCase()
{
    QVERIFY2(qEnvironmentVariable("XDG_CURRENT_DESKTOP") == QLatin1String("KDE"),
             "run under dbus-run-session with XDG_CURRENT_DESKTOP=KDE and KDE_SESSION_VERSION=5");
    test::prepareApplication();
    m_cartera.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_cartera.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(CARTERA_FALSA), QStringLiteral("--muda")});
    QVERIFY(m_cartera.waitForStarted());
    QVERIFY(m_cartera.waitForReadyRead(20000));
    QCOMPARE(m_cartera.readLine().trimmed(), QByteArray("listo"));
}

void TstLlaveroMudo::cleanupTestCase()
{
    m_cartera.kill();
    m_cartera.waitForFinished();
}

void TstLlaveroMudo::noResponde()
{
    Contrasenas contrasenas;
    QStringList estados;
    connect(&contrasenas, &Contrasenas::estado, this,
            [&](const QString &texto) { estados.append(texto); });
    // The program's prompt, then the notice.
    int preguntas = 0;
    QStringList avisos;
    test::onNextModal(this, [&](QWidget *modal) {
        ++preguntas;
        auto *dialogo = qobject_cast<DialogoContrasena *>(modal);
        if (!dialogo) {
            modal->close();
            return;
        }
        Clave(dialogo)->setText(kClave);
        test::onNextModal(this, [&](QWidget *caja) {
            if (auto *m = qobject_cast<QMessageBox *>(caja))
                avisos.append(m->text());
            caja->close();
        });
        BitBtn1(dialogo)->click();
    });
    QCOMPARE(contrasenas.obtener(nullptr, 0, kServidor, kLogin, true),
             std::optional<QString>(kClave));
    QCOMPARE(preguntas, 1);
    QCOMPARE(estados, (QStringList{Contrasenas::kEsperandoLlavero, QString()}));
    QCOMPARE(avisos, QStringList{Contrasenas::kNoGuardada});

    // It stays in memory for the run, and the keyring is not waited for again.
    estados.clear();
    QCOMPARE(contrasenas.obtener(nullptr, 0, kServidor, kLogin, true),
             std::optional<QString>(kClave));
    QVERIFY(!contrasenas.poner(kServidor, kLogin, kClave, true));
    QVERIFY(estados.isEmpty());
}

QTEST_MAIN(TstLlaveroMudo)
#include "tst_llavero_mudo.moc"
