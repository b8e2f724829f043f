/*
 * Drives the TVModem dialog from the keyboard for the phone and SMS server ways. Where a test
 * needs it, KdeConnectSimulado stands up KDE Connect's daemon, and init gives each test a fresh
 * folder and Contrasenas. abrir shows and activates the dialog so that key presses land, and
 * tabHasta walks focus to a given control. Tests move between the radio buttons with arrow keys,
 * tab through the chosen way's fields and accept with Space on BitBtn1. They then read back
 * modem.ini and the SMS server file. The password must end up in Contrasenas only, never in a
 * file.
 */
#include "KdeConnectSimulado.h"
#include "TestSupport.h"

#include "modem/ArchivoModem.h"
#include "modem/TVModem.h"
#include "platform/TextEdits.h"
#include "security/Contrasenas.h"
#include "servidorsms/ArchivoServidorSms.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <memory>

using namespace pulsara;
using test::KdeConnectSimulado;

namespace
{

constexpr qint32 kColor = 0x00C0DCC0;
// A phone id with an underscore, written verbatim after telefono=.
const QString kPixel = QStringLiteral("a1b2c3d4_e5f6");

// One device as KdeConnectSimulado takes it: id, name and whether it can be reached.
QJsonObject telefono(const QString &id, const QString &nombre, bool alcanzable)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("nombre"), nombre},
            {QStringLiteral("alcanzable"), alcanzable}};
}

// Every byte of every file in the folder, for the password's sake.
QByteArray todo(const QString &carpeta)
{
    QByteArray bytes;
    // Subfolders and hidden files are walked too, so a password saved anywhere under the folder is
    // found.
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        bytes += test::readFile(it.next());
    return bytes;
}

} // namespace

// The dialog "Vía de envío" driven from the keyboard: the paired phone against KDE Connect's
// daemon stood up on the test's session bus, the SMS gateway server's fields and password,
// and what "Aceptar" writes for each.
class TstViaEnvio : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void telefonoPorTeclado();
    void sinKdeConnectLoDice();
    void servidorPorTeclado();
    void servidorSinUsuario();
    void modemDeSiempreSeConserva();

private:
    std::unique_ptr<TVModem> abrir();
    // Tab until the focus is on the control.
    static bool tabHasta(QWidget *control);

    std::unique_ptr<QTemporaryDir> m_dir;
    ClienteModem m_cliente;
    ClienteTelefono m_telefonos;
    // By pointer, so that init can give each test an empty store of passwords.
    std::unique_ptr<Contrasenas> m_contrasenas;
};

void TstViaEnvio::initTestCase()
{
    test::prepareApplication();
}

void TstViaEnvio::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_contrasenas = std::make_unique<Contrasenas>();
}

std::unique_ptr<TVModem> TstViaEnvio::abrir()
{
    auto d =
        std::make_unique<TVModem>(m_dir->path(), kColor, m_cliente, m_telefonos, *m_contrasenas);
    d->show();
    d->activateWindow();
    // Only warns; if the dialog is not active, the focus checks that follow fail.
    if (!QTest::qWaitForWindowActive(d.get()))
        qWarning("the dialog never became active");
    return d;
}

bool TstViaEnvio::tabHasta(QWidget *control)
{
    // Gives up after 20 presses, so a control outside the Tab chain fails the test instead of
    // looping forever.
    for (int i = 0; i < 20 && QApplication::focusWidget() != control; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == control;
}

void TstViaEnvio::telefonoPorTeclado()
{
    // The unreachable Moto comes first and the reachable Pixel second, so both the table order and
    // both status texts are checked.
    KdeConnectSimulado kde({telefono(QStringLiteral("moto_1"), QStringLiteral("Moto"), false),
                            telefono(kPixel, QStringLiteral("Pixel 7"), true)});
    QVERIFY(kde.listo());
    auto d = abrir();
    // The spy is made before the way changes, because Down both checks ViaTelefono and starts the
    // phone list read.
    QSignalSpy leida(d.get(), &TVModem::listaLeida);
    // The gateways are the default, and the focus is on them; the phone is below.
    QCOMPARE(QApplication::focusWidget(), test::control<QRadioButton>(&*d, "ViaPasarela"));
    // Down on the gateways moves to the next radio, the phone.
    QTest::keyClick(test::control<QRadioButton>(&*d, "ViaPasarela"), Qt::Key_Down);
    QVERIFY(test::control<QRadioButton>(&*d, "ViaTelefono")->isChecked());
    QVERIFY(leida.wait(20000));
    QCOMPARE(test::control<QTableWidget>(&*d, "Telefonos")->rowCount(), 2);
    QCOMPARE(test::control<QTableWidget>(&*d, "Telefonos")->item(0, 0)->text(),
             QStringLiteral("Moto"));
    QCOMPARE(test::control<QTableWidget>(&*d, "Telefonos")->item(0, 1)->text(),
             QStringLiteral("No alcanzable"));
    QCOMPARE(test::control<QTableWidget>(&*d, "Telefonos")->item(1, 0)->text(),
             QStringLiteral("Pixel 7"));
    QCOMPARE(test::control<QTableWidget>(&*d, "Telefonos")->item(1, 1)->text(),
             QStringLiteral("Conectado"));
    QCOMPARE(test::control<QLabel>(&*d, "Nota")->text(), TVModem::kNotaTelefono);
    QVERIFY(test::control<QLabel>(&*d, "Nota")->isVisible());
    QTest::keyClick(test::control<QRadioButton>(&*d, "ViaTelefono"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), test::control<QTableWidget>(&*d, "Telefonos"));
    // Down in the table selects the Pixel, which is the phone to be saved.
    QTest::keyClick(test::control<QTableWidget>(&*d, "Telefonos"), Qt::Key_Down);
    QCOMPARE(test::control<QTableWidget>(&*d, "Telefonos")->currentRow(), 1);
    QVERIFY(tabHasta(test::control<QPushButton>(&*d, "BitBtn1")));
    QTest::keyClick(test::control<QPushButton>(&*d, "BitBtn1"), Qt::Key_Space);
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // The modem keys keep their defaults with usar=false, while via and telefono record the phone
    // way and its id.
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)),
             QByteArray("[modem]\nusar=false\nmodem=\nprefijo=+34\nvia=telefono\ntelefono=" +
                        kPixel.toLatin1() + '\n'));
    // The phone way writes no SMS server file.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(archivo_servidor_sms::kFichero)));
    // Nothing was sent.
    QCOMPARE(kde.envios(), QList<QJsonObject>());
}

void TstViaEnvio::sinKdeConnectLoDice()
{
    auto d = abrir();
    QSignalSpy leida(d.get(), &TVModem::listaLeida);
    test::control<QRadioButton>(&*d, "ViaTelefono")->setChecked(true);
    QVERIFY(leida.wait(20000));
    // No KdeConnectSimulado here, so the read finds no daemon and AvisoTelefono shows
    // kSinServicio.
    QCOMPARE(test::control<QLabel>(&*d, "AvisoTelefono")->text(), ClienteTelefono::kSinServicio);
    QCOMPARE(test::control<QTableWidget>(&*d, "Telefonos")->rowCount(), 0);
}

void TstViaEnvio::servidorPorTeclado()
{
    auto d = abrir();
    QTest::keyClick(test::control<QRadioButton>(&*d, "ViaPasarela"), Qt::Key_Down);
    // Right from the phone moves on to the server.
    QTest::keyClick(test::control<QRadioButton>(&*d, "ViaTelefono"), Qt::Key_Right);
    QVERIFY(test::control<QRadioButton>(&*d, "ViaServidor")->isChecked());
    // Tab leaves the ways for the fields of the one chosen, in order.
    QTest::keyClick(test::control<QRadioButton>(&*d, "ViaServidor"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), test::control<LineEdit>(&*d, "Direccion"));
    // Direccion starts from kDireccionInicial without any typing.
    QCOMPARE(test::control<LineEdit>(&*d, "Direccion")->text(),
             archivo_servidor_sms::kDireccionInicial);
    QTest::keyClick(test::control<LineEdit>(&*d, "Direccion"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), test::control<LineEdit>(&*d, "Usuario"));
    QTest::keyClicks(test::control<LineEdit>(&*d, "Usuario"), QStringLiteral("oficina"));
    QTest::keyClick(test::control<LineEdit>(&*d, "Usuario"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), test::control<LineEdit>(&*d, "Clave"));
    QTest::keyClicks(test::control<LineEdit>(&*d, "Clave"), QStringLiteral("s3cr3t0"));
    QTest::keyClick(test::control<LineEdit>(&*d, "Clave"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), test::control<QCheckBox>(&*d, "Recordar"));
    QTest::keyClick(test::control<QCheckBox>(&*d, "Recordar"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), test::control<LineEdit>(&*d, "Remitente"));
    // Remitente comes already filled with this default.
    QCOMPARE(test::control<LineEdit>(&*d, "Remitente")->text(), QStringLiteral("Remitente"));
    QTest::keyClick(test::control<LineEdit>(&*d, "Remitente"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), test::control<LineEdit>(&*d, "Smsc"));
    QTest::keyClicks(test::control<LineEdit>(&*d, "Smsc"), QStringLiteral("oficina1"));
    QTest::keyClick(test::control<LineEdit>(&*d, "Smsc"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), test::control<LineEdit>(&*d, "Prefijo"));
    QTest::keyClick(test::control<LineEdit>(&*d, "Prefijo"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), test::control<QPushButton>(&*d, "BitBtn1"));
    QTest::keyClick(test::control<QPushButton>(&*d, "BitBtn1"), Qt::Key_Space);
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)),
             QByteArray("[modem]\nusar=false\nmodem=\nprefijo=+34\nvia=servidorsms\n"));
    const archivo_servidor_sms::Lectura servidor =
        archivo_servidor_sms::leer(m_dir->filePath(archivo_servidor_sms::kFichero));
    QCOMPARE(servidor.error, QString());
    QCOMPARE(servidor.ajustes.usuario, QStringLiteral("oficina"));
    QCOMPARE(servidor.ajustes.smsc, QStringLiteral("oficina1"));
    // The dialog's servidorSms matches what the file reads back.
    QVERIFY(servidor.ajustes == d->servidorSms());
    // The password is in memory for this run, and in no file.
    QVERIFY(!todo(m_dir->path()).contains("s3cr3t0"));
    // The password field is emptied once the dialog is accepted.
    QCOMPARE(test::control<LineEdit>(&*d, "Clave")->text(), QString());
    // The password comes back from Contrasenas for that address and user.
    QCOMPARE(m_contrasenas->obtener(d.get(), kColor, archivo_servidor_sms::kDireccionInicial,
                                    QStringLiteral("oficina"), false),
             std::optional<QString>(QStringLiteral("s3cr3t0")));
}

void TstViaEnvio::servidorSinUsuario()
{
    auto d = abrir();
    test::control<QRadioButton>(&*d, "ViaServidor")->setChecked(true);
    test::BoxSeen visto;
    test::answerNextBox(d.get(), visto);
    // Accepting with the server chosen but no user typed is refused with a box.
    test::control<QPushButton>(&*d, "BitBtn1")->click();
    QVERIFY(visto.seen);
    QCOMPARE(visto.text, QStringLiteral("Falta el usuario del servidor de SMS"));
    QVERIFY(d->isVisible());
    // Nothing is written, not even modem.ini.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

// A "modem.ini" of the modem, accepted as it is, reads and stays as it always was.
void TstViaEnvio::modemDeSiempreSeConserva()
{
    // This test starts no ModemManagerSimulado, so the modem named here is not listed; the file
    // must still survive unchanged.
    const QByteArray antes("[modem]\nusar=true\nmodem=3f2a\nprefijo=+351\n");
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), antes);
    auto d = abrir();
    QVERIFY(test::control<QRadioButton>(&*d, "ViaModem")->isChecked());
    // With the modem way saved, focus opens on ViaModem rather than on the gateways.
    QCOMPARE(QApplication::focusWidget(), test::control<QRadioButton>(&*d, "ViaModem"));
    QVERIFY(tabHasta(test::control<QPushButton>(&*d, "BitBtn1")));
    QTest::keyClick(test::control<QPushButton>(&*d, "BitBtn1"), Qt::Key_Space);
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)), antes);
    // Only modem.ini is in the folder; no SMS server file appears.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{archivo_modem::kFichero});
}

QTEST_MAIN(TstViaEnvio)
#include "tst_viaenvio.moc"
