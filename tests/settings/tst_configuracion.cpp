// The settings as the whole program uses them: "sms.ini" at start and at close, the
// enabling rule, and the settings dialog opened from "Config.".
#include "TestSupport.h"

#include "core/Operadores.h"
#include "app/Programa.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"
#include "settings/ArchivoSms.h"
#include "settings/TVConfiguracion.h"
#include "shell/Colores.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace pulsara;

// The window's controls, by their object names.
QLabel *Label1(const QObject *v)
{
    // Each lookup helper finds a child of the given object by its object name through
    // test::control, typed as the control it should be; the tests pass the settings dialog to
    // them.
    return test::control<QLabel>(v, "Label1");
}

QLabel *Label5(const QObject *v)
{
    return test::control<QLabel>(v, "Label5");
}

LineEdit *Host(const QObject *v)
{
    return test::control<LineEdit>(v, "Host");
}

LineEdit *ID(const QObject *v)
{
    return test::control<LineEdit>(v, "ID");
}

LineEdit *Edit4(const QObject *v)
{
    return test::control<LineEdit>(v, "Edit4");
}

LineEdit *Edit5(const QObject *v)
{
    return test::control<LineEdit>(v, "Edit5");
}

QFrame *Bevel1(const QObject *v)
{
    return test::control<QFrame>(v, "Bevel1");
}

QPushButton *BitBtn1(const QObject *v)
{
    return test::control<QPushButton>(v, "BitBtn1");
}

QPushButton *BitBtn2(const QObject *v)
{
    return test::control<QPushButton>(v, "BitBtn2");
}

// Registered so that arranque_data can use std::optional<QByteArray> as a column; an empty
// optional means that no "sms.ini" is written before the start.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TstConfiguracion : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test function, so that every test shares the same prepared
    // application.
    void initTestCase() { test::prepareApplication(); }
    void init();
    void cleanup();

    void arranque_data();
    void arranque();
    void arranqueIncompletoConAlmacen();
    void cerrarSinCambios_data();
    void cerrarSinCambios();
    void textosLargosIntactos();
    void cambiosLleganAlCerrar();
    void grabarEnCarpetaFalla();
    void grabarSinEspacioDejaElViejo();
    void conf_data();
    void conf();
    void dialogoAlAbrir();
    void menuConfiguracion();
    void disposicion();
    void aceptarCopiaTalCual();
    void cerrarSinAceptar_data();
    void cerrarSinAceptar();
    void enterNoPulsaNada();
    void edit5CambiaContador();
    void resaltadoYOrden();
    void volverDeOtroProgramaNoRellena();
    void lugarGuardado();
    void lugarSinDeriva();
    void enterPulsaBotonEnfocado();
    void pegarSaltoDeLinea_data();
    void pegarSaltoDeLinea();

private:
    // Recomputed from m_dir on each call, so it always points into the folder that init made for
    // the current test.
    QString ini() const { return m_dir->filePath(QStringLiteral("sms.ini")); }
    // Builds a new Programa on the current folder and waits for its window; a test that starts
    // twice resets m_p first.
    void arrancar();
    // Opens the dialog with "Config." and runs the action on it once it is active. The
    // action must close it; a dialog left open is cancelled so the test cannot hang.
    // Opens the dialog with "Config.", or with the given command, and runs the action in it.
    bool conDialogo(const std::function<void(TVConfiguracion *)> &accion,
                    const std::function<void()> &abrir = {});

    // Each test gets a fresh temporary folder, made by init and removed by cleanup after the
    // program, so the program never outlives the folder it writes to.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the program under test; it is destroyed before m_dir so that anything it does on
    // destruction still finds its folder.
    std::unique_ptr<Programa> m_p;
    // Points at m_p's principal member and dangles once m_p is reset, which is why cleanup clears
    // it.
    TVPrincipal *w = nullptr;
};

namespace
{

// A well-formed seven-line file: server, user, name and address, the operator, the "Verdadero"
// flag and the colour 255, each ending in CR LF, 70 bytes in all.
const QByteArray kBueno = "smtp.correo.es\r\njuan\r\nJuan\r\njuan@correo.es\r\nMoviStar\r\n"
                          "Verdadero\r\n255\r\n";

// The window role's colour is the background that the tests compare with the colour the program
// was given.
QColor fondo(const QWidget *w)
{
    return w->palette().color(QPalette::Window);
}

// The base role's colour is the fill of an edit box, used to tell the highlighted box from the
// others.
QColor base(const QWidget *w)
{
    return w->palette().color(QPalette::Base);
}

} // namespace

void TstConfiguracion::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The order matters: the program goes first while its folder exists, then the stale window pointer
// is cleared, and only then is the folder removed.
void TstConfiguracion::cleanup()
{
    m_p.reset();
    w = nullptr;
    m_dir.reset();
}

// The temporary folder is the program's directory, so "sms.ini" and "almacen.txt" are read from it
// and written to it.
void TstConfiguracion::arrancar()
{
    m_p = std::make_unique<Programa>(m_dir->path(), test::opcionesEnvio());
    w = &m_p->principal;
    m_p->mostrar();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

bool TstConfiguracion::conDialogo(const std::function<void(TVConfiguracion *)> &accion,
                                  const std::function<void()> &abrir)
{
    // Stays false when the modal is not the settings dialog or never becomes the active window, so
    // the caller's QVERIFY fails instead of acting on the wrong window.
    bool visto = false;
    // The handler is set up before the dialog is opened, so it is already in place when the modal
    // appears.
    test::onNextModal(w, [&](QWidget *modal) {
        // A QPointer, because the dialog may delete itself during the action, as dialogoAlAbrir
        // expects after Cancelar.
        QPointer<TVConfiguracion> d = qobject_cast<TVConfiguracion *>(modal);
        // Any other modal, such as an error box, is closed unanswered and the call reports false.
        if (!d) {
            modal->close();
            return;
        }
        // Active for the application, which is when the dialog's activation handler runs.
        visto = QTest::qWaitFor([&] { return d && QApplication::activeWindow() == d; });
        // d is checked again because the wait may have ended with the dialog already gone.
        if (visto && d)
            accion(d);
        // A dialog still open after the action is rejected, which ends its modal run so the test
        // cannot hang.
        if (d && d->isVisible())
            d->reject();
    });
    // With no command given, the toolbar's "Config." button, named "Boton1", opens the dialog.
    if (abrir)
        abrir();
    else
        w->findChild<QToolButton *>(QStringLiteral("Boton1"))->click();
    return visto;
}

// ---------------------------------------------------------------- start-up

void TstConfiguracion::arranque_data()
{
    // Each row gives the file's bytes or none, the expected four account fields, the combo's text,
    // the flag, the colour and the text of the error box, empty when no box is expected.
    QTest::addColumn<std::optional<QByteArray>>("fichero");
    QTest::addColumn<QStringList>("cuenta"); // server, user, name, address
    QTest::addColumn<QString>("compania");
    QTest::addColumn<bool>("aviso");
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("error"); // the standard error box's text, if any

    // The account that an absent file leaves: four empty strings.
    const QStringList vacia{"", "", "", ""};
    const QStringList normal{"smtp.correo.es", "juan", "Juan", "juan@correo.es"};
    // The first five lines of a well-formed file; rows add their own flag and colour lines after
    // them.
    const QByteArray seis = "smtp.correo.es\r\njuan\r\nJuan\r\njuan@correo.es\r\nAirtel\r\n";
    // The colour the window keeps when no valid colour line is read.
    const int inicial = colores::kFondoInicial;

    // With no file the combo keeps its prompt, the flag stays false and the colour stays at its
    // starting value.
    QTest::newRow("no file: prompt kept, design colour")
        << std::optional<QByteArray>() << vacia << "Elige Compañia..." << false << inicial
        << QString();
    QTest::newRow("well-formed") << std::optional(kBueno) << normal << "MoviStar" << true << 255
                                 << QString();
    // Only four lines: the operator line reads as empty, and an empty operator is shown as "Sin
    // Compañia".
    QTest::newRow("four lines: empty operator becomes Sin Compañia")
        << std::optional<QByteArray>("a\r\nb\r\nc\r\nd\r\n") << QStringList{"a", "b", "c", "d"}
        << "Sin Compañia" << false << inicial << QString();
    // The flag line is present but the colour line is not, so the design colour stays.
    QTest::newRow("six lines: design colour") << std::optional(seis + "Verdadero\r\n") << normal
                                              << "Airtel" << true << inicial << QString();
    // Only the exact "Verdadero" sets the flag; the colour 7 on the next line is still read.
    QTest::newRow("lower-case verdadero leaves the flag false")
        << std::optional(seis + "verdadero\r\n7\r\n") << normal << "Airtel" << false << 7
        << QString();
    QTest::newRow("negative colour taken as it is")
        << std::optional(seis + "Falso\r\n-2147483643\r\n") << normal << "Airtel" << false
        << -2147483643 << QString();
    QTest::newRow("spaces at both ends kept")
        << std::optional<QByteArray>(" s \r\n u\r\nn \r\n c\r\n Airtel\r\nFalso\r\n1\r\n")
        << QStringList{" s ", " u", "n ", " c"} << " Airtel" << false << 1 << QString();
    QTest::newRow("LF alone stays in the text")
        << std::optional<QByteArray>("smtp\ncorreo\r\nu\r\nn\r\nc\r\nAirtel\r\nFalso\r\n1\r\n")
        << QStringList{"smtp\ncorreo", "u", "n", "c"} << "Airtel" << false << 1 << QString();
    // The last line needs no line end: 65280 is still read as the colour.
    QTest::newRow("no CR LF after the colour") << std::optional(seis + "Falso\r\n65280") << normal
                                               << "Airtel" << false << 65280 << QString();
    // A bad colour line stops the creation steps after the first six lines are in force:
    // the operator line stays as read, even when empty.
    QTest::newRow("empty seventh line: error, lines 1 to 6 kept")
        << std::optional(seis + "Verdadero\r\n\r\n") << normal << "Airtel" << true << inicial
        << QStringLiteral("'' is not a valid integer value.");
    // Name, address and operator lines are blank; "abc" stops the steps at the colour, so the
    // combo shows the empty operator and the colour stays at its starting value.
    QTest::newRow("non-numeric seventh line: error")
        << std::optional<QByteArray>("s\r\nu\r\n\r\n\r\n\r\nFalso\r\nabc\r\n")
        << QStringList{"s", "u", "", ""} << "" << false << inicial
        << QStringLiteral("'abc' is not a valid integer value.");
}

// Writes the row's file if it has one, starts the program while every message box is recorded,
// then checks the account, the combo, the flag, the colour and whether the creation steps ran to
// their end.
void TstConfiguracion::arranque()
{
    QFETCH(std::optional<QByteArray>, fichero);
    QFETCH(QStringList, cuenta);
    QFETCH(QString, compania);
    QFETCH(bool, aviso);
    QFETCH(int, color);
    QFETCH(QString, error);

    if (fichero)
        test::writeFile(ini(), *fichero);
    // The answerer exists before the start so that an error box shown during creation is caught;
    // it is dropped right after, so later boxes are not counted.
    auto cajas = std::make_unique<test::BoxAnswerer>();
    arrancar();
    // Copied before the answerer is destroyed, since the list lives inside it.
    const QList<test::BoxSeen> vistas = cajas->seen;
    cajas.reset();

    const Estado &e = w->estado();
    QCOMPARE((QStringList{e.servidor, e.usuario, e.nombre_remitente, e.correo_remitente}), cuenta);
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->currentText(), compania);
    QCOMPARE(w->aviso_visto, aviso);
    QCOMPARE(w->color(), color);
    // The window's background follows the colour that was read, or the starting colour when none
    // was.
    QCOMPARE(fondo(w), colores::aQColor(color));
    if (error.isEmpty()) {
        QCOMPARE(vistas.size(), 0);
        // The title with the version appears only when the creation steps ran through; the error
        // rows expect the bare title.
        QCOMPARE(w->windowTitle(), QStringLiteral("Pulsara V4.5"));
        // The rule ran: sending needs a server and a user.
        const bool completa = !cuenta[0].isEmpty() && !cuenta[1].isEmpty();
        QCOMPARE(w->findChild<QToolButton *>(QStringLiteral("Boton2"))->isEnabled(), completa);
        QCOMPARE(w->findChild<QAction *>(QStringLiteral("MEM"))->isEnabled(), completa);
    } else {
        // A bad colour line gives exactly one box: the conversion error, with the standard title
        // and the critical icon.
        QCOMPARE(vistas.size(), 1);
        QCOMPARE(vistas[0].text, error);
        QCOMPARE(vistas[0].title, boxes::applicationTitle());
        QCOMPARE(vistas[0].icon, QMessageBox::Critical);
        // The creation steps stopped there.
        QCOMPARE(w->windowTitle(), QStringLiteral("Pulsara"));
    }
    // Reading never writes.
    if (fichero)
        QCOMPARE(test::readFile(ini()), *fichero);
    else
        QVERIFY(!QFile::exists(ini()));
}

// Stored messages make the stored-send commands available at start even when the
// settings are incomplete; sending one message stays off.
void TstConfiguracion::arranqueIncompletoConAlmacen()
{
    // The server is set but the user is blank, so the account counts as incomplete.
    test::writeFile(ini(), "smtp.correo.es\r\n\r\n\r\n\r\nMoviStar\r\nFalso\r\n255\r\n");
    // A non-empty store file beside the settings, so the program starts with messages stored.
    test::writeFile(m_dir->filePath(QStringLiteral("almacen.txt")), QByteArray(424, 'x'));
    arrancar();
    // Sending one message needs both a server and a user, and the user is missing here.
    QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("Boton2"))->isEnabled());
    QVERIFY(!w->findChild<QAction *>(QStringLiteral("MEM"))->isEnabled());
    // At the start "MEMA" is on with the store even though the account is incomplete, while a
    // later run of conf ties "MEMA" to the account, as conf_data shows.
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("Boton3"))->isEnabled());
    QVERIFY(w->findChild<QAction *>(QStringLiteral("MEMA"))->isEnabled());
    QVERIFY(w->findChild<QAction *>(QStringLiteral("EMA"))->isEnabled());
}

// ---------------------------------------------------------------- closing

void TstConfiguracion::cerrarSinCambios_data()
{
    // Raw bytes, written as they are; each row must come back byte for byte at the close.
    QTest::addColumn<QByteArray>("fichero");
    QTest::newRow("plain") << kBueno;
    // An empty account with "Falso" and a negative colour, all of which must survive the round
    // trip.
    QTest::newRow("empty account, Falso, system colour")
        << QByteArray("\r\n\r\n\r\n\r\nSin Compa\xf1ia\r\nFalso\r\n-2147483643\r\n");
    // Leading and trailing spaces, single-byte non-ASCII characters, an LF inside a line and an
    // operator outside the list must all be written back unchanged.
    QTest::newRow("spaces, Windows-1252, LF alone, unknown operator") << QByteArray(
        " smtp\nx \r\nJos\xe9\r\n\x80 Ra\xfal \r\n a@b \r\n Otra\r\nVerdadero\r\n0\r\n");
    // The combo's own prompt as the operator is written back as it was read, not turned into
    // another value.
    QTest::newRow("the prompt as operator")
        << QByteArray("s\r\nu\r\nn\r\nc\r\nElige Compa\xf1ia...\r\nFalso\r\n16777215\r\n");
}

// Starting and closing without a change writes the same bytes back.
void TstConfiguracion::cerrarSinCambios()
{
    QFETCH(QByteArray, fichero);
    test::writeFile(ini(), fichero);
    arrancar();
    // Closing the window is what writes the file; close returns true once the window has actually
    // closed.
    QVERIFY(w->close());
    QCOMPARE(test::readFile(ini()), fichero);
}

// No setting loses a character between the file, the boxes and the file again, however long.
void TstConfiguracion::textosLargosIntactos()
{
    // Five lines of 40000 characters each for server, user, name, address and operator: 5 × 40002
    // bytes plus "Falso\r\n" (7) and "255\r\n" (5) comes to 200022 bytes.
    QByteArray fichero;
    for (char c : {'s', 'u', 'n', 'c', 'o'})
        fichero += QByteArray(40000, c) + "\r\n";
    fichero += "Falso\r\n255\r\n";
    test::writeFile(ini(), fichero);
    arrancar();
    QVERIFY(w->close());
    // The size is compared first, so lost characters show up as a plain length difference before
    // the byte compare.
    QCOMPARE(test::readFile(ini()).size(), fichero.size());
    QCOMPARE(test::readFile(ini()), fichero);

    // Through the settings dialog's boxes and Aceptar as well.
    m_p.reset();
    arrancar();
    // Aceptar with no edits still copies all four boxes back into the settings, so any truncation
    // in the boxes would show in the file.
    QVERIFY(conDialogo([](TVConfiguracion *d) { BitBtn1(d)->click(); }));
    QVERIFY(w->close());
    QCOMPARE(test::readFile(ini()), fichero);
}

void TstConfiguracion::cambiosLleganAlCerrar()
{
    test::writeFile(ini(), kBueno);
    arrancar();
    // Sets a server with spaces at both ends, clears the user, sets a non-ASCII name and a new
    // address, then accepts.
    QVERIFY(conDialogo([](TVConfiguracion *d) {
        Host(d)->setText(QStringLiteral(" otro.servidor "));
        ID(d)->clear();
        Edit4(d)->setText(QStringLiteral("Año"));
        Edit5(d)->setText(QStringLiteral("x@y.es"));
        BitBtn1(d)->click();
    }));
    // Colour, operator and flag are changed on the window directly; all of them must also reach
    // the file at the close.
    w->setColor(0x123456);
    w->ponerCompania(QStringLiteral("AmenaPolis"));
    w->aviso_visto = false;
    // The user was cleared through the dialog, so sending one message is already off before the
    // close.
    QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("Boton2"))->isEnabled());
    QVERIFY(w->close());
    // The expected file keeps the server's spaces, has an empty user line, and writes 0x123456 in
    // decimal: 1×16⁵ + 2×16⁴ + 3×16³ + 4×16² + 5×16 + 6 = 1193046.
    QCOMPARE(test::readFile(ini()),
             QByteArray(
                 " otro.servidor \r\n\r\nA\xf1o\r\nx@y.es\r\nAmenaPolis\r\nFalso\r\n1193046\r\n"));

    // And the next start reads them.
    m_p.reset();
    // The next start must read back every value that the close wrote.
    arrancar();
    QCOMPARE(w->estado().servidor, QStringLiteral(" otro.servidor "));
    QCOMPARE(w->estado().nombre_remitente, QStringLiteral("Año"));
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->currentText(),
             QStringLiteral("AmenaPolis"));
    QCOMPARE(w->color(), 0x123456);
}

// A folder stands where the file must go: the write fails, the close says so and asks.
void TstConfiguracion::grabarEnCarpetaFalla()
{
    // A folder named "sms.ini" with a child inside, so the path can be neither read as a file nor
    // replaced by one.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sms.ini/dentro")));
    test::BoxAnswerer cajas;
    arrancar();
    // Unreadable at the start, like any other file that cannot be read, and named.
    QTRY_COMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("File access denied.\n") + m_dir->filePath(QStringLiteral("sms.ini")));
    QCOMPARE(cajas.seen[0].icon, QMessageBox::Critical);
    // At the close the user is told why, and chooses to leave without it.
    cajas.setAnswer(QMessageBox::Yes);
    // The close still succeeds because the user chose to leave.
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
    QCOMPARE(cajas.seen.size(), 2);
    QCOMPARE(cajas.seen[1].text,
             QStringLiteral("No se ha podido grabar la configuración en \"sms.ini\" (File access "
                            "denied). ¿Quieres salir del programa sin grabarlo?"));
    QCOMPARE(cajas.seen[1].title, QStringLiteral("Información del programa"));
    QCOMPARE(cajas.seen[1].icon, QMessageBox::Warning);
    QCOMPARE(cajas.seen[1].buttons,
             QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No));
    // The failed write leaves the folder and its contents in place.
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("sms.ini/dentro"))).isDir());
}

// The disk fills up while the settings are written at the close: the user is told once and
// the old file stays whole. A file size limit stands in for the full disk.
void TstConfiguracion::grabarSinEspacioDejaElViejo()
{
    test::writeFile(ini(), kBueno);
    arrancar();
    // A 500-character name pushes the new file far past the 100-byte limit, while the old 70-byte
    // file stays under it.
    w->estado().nombre_remitente = QString(500, QLatin1Char('n'));

    QList<test::BoxSeen> vistas;
    {
        // The limit lives only inside this block, so the reads below are not limited.
        const test::FileSizeLimit limite(100);
        test::BoxAnswerer cajas;
        // Yes leaves without saving, so the close does not stop at the failed write.
        cajas.setAnswer(QMessageBox::Yes);
        QVERIFY(w->close());
        vistas = cajas.seen;
    }

    QCOMPARE(vistas.size(), 1);
    QVERIFY2(vistas[0].text.startsWith(
                 QStringLiteral("No se ha podido grabar la configuración en \"sms.ini\"")),
             qPrintable(vistas[0].text));
    QCOMPARE(test::readFile(ini()), kBueno);
    // No temporary or partial file, hidden ones included, is left beside "sms.ini".
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sms.ini"});
}

// ---------------------------------------------------------------- the enabling rule

void TstConfiguracion::conf_data()
{
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<QString>("usuario");
    // The count of stored messages that conf reads from the window.
    QTest::addColumn<int>("almacenados");
    QTest::addColumn<bool>("enviar");    // Boton2, MEM and MEMA
    QTest::addColumn<bool>("enviarAlm"); // Boton3

    QTest::newRow("nothing set, nothing stored") << ""
                                                 << "" << 0 << false << false;
    QTest::newRow("nothing set, messages stored") << ""
                                                  << "" << 3 << false << true;
    QTest::newRow("server only") << "smtp"
                                 << "" << 3 << false << true;
    QTest::newRow("user only") << ""
                               << "juan" << 0 << false << false;
    QTest::newRow("both, nothing stored") << "smtp"
                                          << "juan" << 0 << true << false;
    QTest::newRow("both, messages stored") << "smtp"
                                           << "juan" << 2 << true << true;
    // A single space counts as a setting; with -1 stored, Boton3 is on just as with 2 or 3, and in
    // these rows only 0 turns it off.
    QTest::newRow("a space is a setting") << " "
                                          << " " << -1 << true << true;
}

void TstConfiguracion::conf()
{
    QFETCH(QString, servidor);
    QFETCH(QString, usuario);
    QFETCH(int, almacenados);
    QFETCH(bool, enviar);
    QFETCH(bool, enviarAlm);
    arrancar();
    // Each row runs twice, with the other controls first off and then on, to show that conf leaves
    // them as it found them and that its own results do not depend on their earlier state.
    for (const bool antes : {false, true}) {
        // What conf does not own keeps its state.
        w->findChild<QAction *>(QStringLiteral("EMA"))->setEnabled(antes);
        w->findChild<QPushButton *>(QStringLiteral("Almacenar"))->setEnabled(antes);
        w->findChild<QAction *>(QStringLiteral("MAM"))->setEnabled(antes);
        // The settings are set behind the dialog's back, so only this call to conf brings the
        // controls into line.
        w->estado().servidor = servidor;
        w->estado().usuario = usuario;
        w->almacenados = almacenados;
        w->conf();
        QCOMPARE(w->findChild<QToolButton *>(QStringLiteral("Boton2"))->isEnabled(), enviar);
        QCOMPARE(w->findChild<QAction *>(QStringLiteral("MEM"))->isEnabled(), enviar);
        QCOMPARE(w->findChild<QAction *>(QStringLiteral("MEMA"))->isEnabled(), enviar);
        QCOMPARE(w->findChild<QToolButton *>(QStringLiteral("Boton3"))->isEnabled(), enviarAlm);
        QCOMPARE(w->findChild<QAction *>(QStringLiteral("EMA"))->isEnabled(), antes);
        QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("Almacenar"))->isEnabled(), antes);
        QCOMPARE(w->findChild<QAction *>(QStringLiteral("MAM"))->isEnabled(), antes);
    }
}

// ---------------------------------------------------------------- the dialog

// The toolbar's "Config." takes no focus: "Utilidades" has the same command for the
// keyboard, beside "Conexión segura...", and what it opens works the same.
void TstConfiguracion::menuConfiguracion()
{
    arrancar();
    auto *utilidades = w->findChild<QMenu *>(QStringLiteral("Utilidades1"));
    auto *item = w->findChild<QAction *>(QStringLiteral("Configuracion1"));
    QVERIFY(utilidades && item);
    QCOMPARE(item->text(), QStringLiteral("Configuración..."));
    // The menu item has no shortcut of its own.
    QCOMPARE(item->shortcut(), QKeySequence());
    const QList<QAction *> items = utilidades->actions();
    const auto seguridad = items.indexOf(w->findChild<QAction *>(QStringLiteral("Seguridad1")));
    // The item sits directly above "Seguridad1" in the "Utilidades" menu.
    QCOMPARE(items.indexOf(item), seguridad - 1);
    // The dialog is opened through the menu item instead of the toolbar button.
    QVERIFY(conDialogo(
        [](TVConfiguracion *d) {
            Host(d)->setText(QStringLiteral("smtp.example.org"));
            ID(d)->setText(QStringLiteral("ana"));
            BitBtn1(d)->click();
        },
        [&] { item->trigger(); }));
    QCOMPARE(w->estado().servidor, QStringLiteral("smtp.example.org"));
    QCOMPARE(w->estado().usuario, QStringLiteral("ana"));
    // Accepting a complete account enables "MEM" at once, without a restart.
    QVERIFY(w->findChild<QAction *>(QStringLiteral("MEM"))->isEnabled());
}

void TstConfiguracion::dialogoAlAbrir()
{
    test::writeFile(ini(), kBueno);
    arrancar();
    // The colour is changed after the start, and the dialog takes the window's current colour when
    // it opens.
    w->setColor(0x00FF00);
    QString nombre, titulo, foco;
    QStringList textos;
    QColor colorDialogo, colorHost, colorID;
    QSize cliente;
    QPointer<TVConfiguracion> dialogo;
    // Everything is read while the dialog is open and compared only after it has closed.
    QVERIFY(conDialogo([&](TVConfiguracion *d) {
        dialogo = d;
        nombre = d->objectName();
        titulo = d->windowTitle();
        cliente = d->size();
        textos = QStringList{Host(d)->text(), ID(d)->text(), Edit4(d)->text(), Edit5(d)->text()};
        colorDialogo = fondo(d);
        foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        colorHost = base(Host(d));
        colorID = base(ID(d));
        BitBtn2(d)->click();
    }));
    QCOMPARE(nombre, QStringLiteral("VConfiguracion"));
    QCOMPARE(titulo, QStringLiteral("Configuración"));
    // The dialog's fixed client size, 308 by 154.
    QCOMPARE(cliente, QSize(308, 154));
    QCOMPARE(textos, (QStringList{"smtp.correo.es", "juan", "Juan", "juan@correo.es"}));
    QCOMPARE(colorDialogo, QColor(0, 255, 0));
    // Focus starts in the server box "Host".
    QCOMPARE(foco, QStringLiteral("Host"));
    // Only the box with the focus gets the highlight colour; the next box keeps the system window
    // colour.
    QCOMPARE(colorHost, colores::aQColor(colores::kResaltado));
    QCOMPARE(colorID, colores::aQColor(colores::kVentanaSistema));
    // The dialog releases itself.
    QTRY_VERIFY(!dialogo);
}

void TstConfiguracion::disposicion()
{
    arrancar();
    QVERIFY(conDialogo([](TVConfiguracion *d) {
        struct Control {
            const char *nombre;
            QRect lugar;
            QString texto; // caption, or the hint of an edit
        };
        // Positions are in dialog coordinates; an edit's texto is its stored hint, which starts
        // with "|", and a button's is its caption.
        const Control controles[] = {
            {"Bevel1", {16, 8, 273, 105}, {}},
            {"Host", {24, 32, 121, 21}, "|Nombre del Servidor de salida"},
            {"ID", {160, 32, 121, 21}, "|Su Buzón"},
            {"Edit4", {24, 80, 121, 21}, "|Su Nombre"},
            {"Edit5", {160, 80, 121, 21}, "|Su Correo Electronico"},
            {"BitBtn1", {64, 120, 81, 25}, "Aceptar"},
            {"BitBtn2", {160, 120, 81, 25}, "Cancelar"},
        };
        for (const Control &c : controles) {
            auto *control = d->findChild<QWidget *>(QLatin1String(c.nombre));
            QVERIFY2(control, c.nombre);
            QCOMPARE(control->geometry(), c.lugar);
            // Bevel1 is neither an edit nor a button, so only its geometry is checked.
            if (auto *e = qobject_cast<LineEdit *>(control))
                QCOMPARE(hints::storedHint(e), c.texto);
            if (auto *b = qobject_cast<QPushButton *>(control)) {
                QCOMPARE(b->text(), c.texto);
                QVERIFY(b->font().bold());
                // Neither button is a default button, which is why Enter in a box presses nothing
                // in enterNoPulsaNada.
                QVERIFY(!b->isDefault());
                QVERIFY(!b->autoDefault());
                QVERIFY(!b->icon().isNull());
                // Buttons carry an icon but no hint.
                QVERIFY(hints::storedHint(b).isEmpty());
            }
        }
        const std::pair<const char *, QPoint> etiquetas[] = {{"Label1", {24, 16}},
                                                             {"Label3", {160, 16}},
                                                             {"Label4", {24, 64}},
                                                             {"Label5", {160, 64}}};
        for (const auto &[nombre, lugar] : etiquetas) {
            auto *l = d->findChild<QLabel *>(QLatin1String(nombre));
            QVERIFY2(l, nombre);
            QCOMPARE(l->pos(), lugar);
            QVERIFY(l->font().bold());
            // The whole text fits beside its neighbour.
            QVERIFY(l->width() >= l->sizeHint().width());
            // Left-column labels must end before 160, where the right column starts; right-column
            // labels end within the bevel, whose right edge is 16 + 273 = 289.
            QVERIFY(l->geometry().right() < (lugar.x() == 24 ? 160 : 289));
        }
        QCOMPARE(Label5(d)->text(), QStringLiteral("Correo Electronico"));
        // Label1 is Host's buddy, so its mnemonic moves the focus to the server box.
        QCOMPARE(Label1(d)->buddy(), Host(d));
        QCOMPARE(Bevel1(d)->frameShadow(), QFrame::Raised);
        // Only drawn: a screen reader must not take it for a window of its own.
        QCOMPARE(QAccessible::queryAccessibleInterface(Bevel1(d))->role(), QAccessible::Grouping);
        // Without minimize or maximize buttons and with equal minimum and maximum sizes, the
        // dialog cannot be resized.
        QVERIFY(!(d->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(d->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(d->minimumSize(), d->maximumSize());
        BitBtn2(d)->click();
    }));
}

void TstConfiguracion::aceptarCopiaTalCual()
{
    test::writeFile(ini(), kBueno);
    arrancar();
    // The operator is set to MoviStar so that the counter uses that operator's limit.
    w->ponerCompania(QStringLiteral("MoviStar"));
    // A marker text in the panel, so any update made by the close shows.
    w->setPanel(1, QStringLiteral("nada"));
    QVERIFY(conDialogo([](TVConfiguracion *d) {
        // The two typed spaces end up after the loaded server and are kept, giving "smtp.correo.es
        // ".
        QTest::keyClicks(Host(d), QStringLiteral("  "));
        ID(d)->setText(QStringLiteral(" usuario "));
        Edit4(d)->clear();
        Edit5(d)->setText(QStringLiteral("correo.mas.largo@dominio.es"));
        BitBtn1(d)->click();
    }));
    const Estado &e = w->estado();
    QCOMPARE(e.servidor, QStringLiteral("smtp.correo.es  "));
    QCOMPARE(e.usuario, QStringLiteral(" usuario "));
    // A cleared name becomes an empty string, not a placeholder.
    QCOMPARE(e.nombre_remitente, QString());
    QCOMPARE(e.correo_remitente, QStringLiteral("correo.mas.largo@dominio.es"));
    // The close ran the rule and the counter with the new address.
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("Boton2"))->isEnabled());
    // The counter is recomputed from the operator and the newly accepted address.
    QCOMPARE(w->panel(1), operadores::textoContador(
                              operadores::limite(operadores::Clase::MoviStar, e.correo_remitente)));
}

void TstConfiguracion::cerrarSinAceptar_data()
{
    // Four ways out of the dialog without Aceptar: the Cancelar button, Esc in a box, Esc on a
    // focused button, and the close box.
    QTest::addColumn<QString>("como");
    QTest::newRow("Cancelar") << QStringLiteral("cancelar");
    QTest::newRow("Esc in a box") << QStringLiteral("esc");
    QTest::newRow("Esc on a button") << QStringLiteral("esc-boton");
    QTest::newRow("close box") << QStringLiteral("cerrar");
}

// Every way out but Aceptar keeps the settings, and still runs the rule and the counter.
void TstConfiguracion::cerrarSinAceptar()
{
    QFETCH(QString, como);
    arrancar();
    // Settings changed behind the rule's back: only a run of conf shows them.
    w->estado().servidor = QStringLiteral("smtp");
    w->estado().usuario = QStringLiteral("juan");
    // Boton2 is still off because conf has not run since the settings changed.
    QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("Boton2"))->isEnabled());
    w->setPanel(1, QStringLiteral("nada"));
    bool abierto = false;
    QVERIFY(conDialogo([&](TVConfiguracion *d) {
        Host(d)->setText(QStringLiteral("cambiado"));
        ID(d)->clear();
        if (como == QLatin1String("cancelar"))
            BitBtn2(d)->click();
        else if (como == QLatin1String("esc"))
            QTest::keyClick(Edit4(d), Qt::Key_Escape);
        else if (como == QLatin1String("esc-boton")) {
            BitBtn1(d)->setFocus();
            // Esc closes the dialog even when a button has the focus.
            QTest::keyClick(BitBtn1(d), Qt::Key_Escape);
        } else
            d->close();
        abierto = d->isVisible();
    }));
    QVERIFY(!abierto);
    // The edits made in the dialog are thrown away.
    QCOMPARE(w->estado().servidor, QStringLiteral("smtp"));
    QCOMPARE(w->estado().usuario, QStringLiteral("juan"));
    // The close ran conf on the unchanged settings, so Boton2 and MEM are now on.
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("Boton2"))->isEnabled());
    QVERIFY(w->findChild<QAction *>(QStringLiteral("MEM"))->isEnabled());
    // The counter is recomputed from the remaining count and replaces the marker.
    QCOMPARE(w->panel(1), operadores::textoContador(w->estado().restantes));
    QVERIFY(w->panel(1) != QStringLiteral("nada"));
}

void TstConfiguracion::enterNoPulsaNada()
{
    arrancar();
    bool abiertoTrasEnter = false;
    QVERIFY(conDialogo([&](TVConfiguracion *d) {
        Host(d)->setText(QStringLiteral("smtp"));
        // Return in a box and keypad Enter in another both leave the dialog open, since no button
        // is a default.
        QTest::keyClick(Host(d), Qt::Key_Return);
        QTest::keyClick(Edit5(d), Qt::Key_Enter, Qt::KeypadModifier);
        abiertoTrasEnter = d->isVisible();
        BitBtn2(d)->click();
    }));
    QVERIFY(abiertoTrasEnter);
    // Cancelar then discards the "smtp" typed into the server box.
    QVERIFY(w->estado().servidor.isEmpty());
}

// Typing the address runs the counter, which still reads the stored address.
void TstConfiguracion::edit5CambiaContador()
{
    arrancar();
    // The Airtel operator, so the counter uses that operator's limit.
    w->ponerCompania(QStringLiteral("Airtel"));
    QString trasEscribir;
    QVERIFY(conDialogo([&](TVConfiguracion *d) {
        // The marker is set after the dialog is open, so only the typing can change it.
        w->setPanel(1, QStringLiteral("nada"));
        QTest::keyClicks(Edit5(d), QStringLiteral("a@b.es"));
        trasEscribir = w->panel(1);
        BitBtn2(d)->click();
    }));
    QCOMPARE(trasEscribir,
             operadores::textoContador(operadores::limite(operadores::Clase::Airtel, QString())));
}

void TstConfiguracion::resaltadoYOrden()
{
    arrancar();
    QStringList orden;
    QList<bool> resaltadoAlPasar;
    QVERIFY(conDialogo([&](TVConfiguracion *d) {
        const QList<LineEdit *> campos{Host(d), ID(d), Edit4(d), Edit5(d)};
        // Seven Tab steps visit the six controls that take focus and wrap back to Host.
        for (int i = 0; i < 7; ++i) {
            QWidget *f = QApplication::focusWidget();
            orden << (f ? f->objectName() : QString());
            // Only the box with the focus is highlighted.
            for (LineEdit *c : campos)
                resaltadoAlPasar << (base(c) == colores::aQColor(f == c
                                                                     ? colores::kResaltado
                                                                     : colores::kVentanaSistema));
            // Tab goes to whichever widget has the focus at each step.
            QTest::keyClick(f, Qt::Key_Tab);
        }
        BitBtn2(d)->click();
    }));
    // The bevel and the labels take no focus, so the order holds only the four boxes and the two
    // buttons.
    QCOMPARE(orden, (QStringList{"Host", "ID", "Edit4", "Edit5", "BitBtn1", "BitBtn2", "Host"}));
    // Every one of the 28 checks must hold: at each step the box with the focus has the highlight
    // and every other box has the system colour.
    QVERIFY(!resaltadoAlPasar.contains(false));
}

// Coming back from another program is no activation of the dialog: what was typed stays.
void TstConfiguracion::volverDeOtroProgramaNoRellena()
{
    arrancar();
    w->estado().servidor = QStringLiteral("smtp");
    QString trasVolver;
    QColor colorTrasVolver;
    QVERIFY(conDialogo([&](TVConfiguracion *d) {
        Host(d)->setText(QStringLiteral("a medio escribir"));
        // Dropping and then restoring the active window mimics switching to another program and
        // back.
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(d);
        trasVolver = Host(d)->text();
        BitBtn2(d)->click();
    }));
    // The half-typed text stays, so this reactivation did not reload the settings into the boxes.
    QCOMPARE(trasVolver, QStringLiteral("a medio escribir"));
    QCOMPARE(w->estado().servidor, QStringLiteral("smtp"));
}

// The dialog opens where it was last closed.
void TstConfiguracion::lugarGuardado()
{
    arrancar();
    QVERIFY(conDialogo([](TVConfiguracion *d) {
        // The dialog is moved and then cancelled; the position is kept even though Cancelar was
        // used.
        d->move(40, 60);
        BitBtn2(d)->click();
    }));
    // The saved position is stored under the group "configuracion" in the INI file named by
    // FormPlacement.
    QSettings posiciones(FormPlacement::fileName(), QSettings::IniFormat);
    QVERIFY(posiciones.childGroups().contains(QStringLiteral("configuracion")));
    QPoint lugar;
    QVERIFY(conDialogo([&](TVConfiguracion *d) {
        lugar = d->pos();
        BitBtn2(d)->click();
    }));
    QCOMPARE(lugar, QPoint(40, 60));
}

// Opened and closed again and again without a move, the dialog stays where it was.
void TstConfiguracion::lugarSinDeriva()
{
    arrancar();
    QVERIFY(conDialogo([](TVConfiguracion *d) {
        d->move(100, 120);
        BitBtn2(d)->click();
    }));
    QRect primero;
    QRect ultimo;
    for (int i = 0; i < 10; ++i) {
        QVERIFY(conDialogo([&](TVConfiguracion *d) {
            (i == 0 ? primero : ultimo) = d->frameGeometry();
            BitBtn2(d)->click();
        }));
    }
    // Frame geometry, title bar included, must neither shift nor grow across the ten openings.
    QCOMPARE(ultimo, primero);
    QCOMPARE(primero.topLeft(), QPoint(100, 120));
}

// Enter on a button reached with Tab presses it, as Space does.
void TstConfiguracion::enterPulsaBotonEnfocado()
{
    arrancar();
    // Starts true, so only a dialog that really closed can turn it false.
    bool abiertoTrasEnter = true;
    QVERIFY(conDialogo([&](TVConfiguracion *d) {
        Host(d)->setText(QStringLiteral("smtp.nuevo"));
        // Four Tabs from Host go through ID, Edit4 and Edit5 to BitBtn1.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), BitBtn1(d));
        // Return on the focused Aceptar accepts the dialog, so the new server is kept.
        QTest::keyClick(BitBtn1(d), Qt::Key_Return);
        abiertoTrasEnter = d->isVisible();
    }));
    QVERIFY(!abiertoTrasEnter);
    QCOMPARE(w->estado().servidor, QStringLiteral("smtp.nuevo"));
}

void TstConfiguracion::pegarSaltoDeLinea_data()
{
    QTest::addColumn<QString>("caja");
    QTest::newRow("server") << QStringLiteral("Host");
    QTest::newRow("user ID") << QStringLiteral("ID");
    QTest::newRow("name") << QStringLiteral("Edit4");
    QTest::newRow("address") << QStringLiteral("Edit5");
}

// Line breaks pasted into a box are left out: "sms.ini" keeps one line per setting.
void TstConfiguracion::pegarSaltoDeLinea()
{
    QFETCH(QString, caja);
    test::writeFile(ini(), kBueno);
    arrancar();
    QString pegado;
    QVERIFY(conDialogo([&](TVConfiguracion *d) {
        // The box under test is picked by the object name from the row.
        auto *e = d->findChild<LineEdit *>(caja);
        e->clear();
        // The clipboard holds a CR LF, a lone CR and a lone LF between the pieces.
        QApplication::clipboard()->setText(QStringLiteral("uno\r\nMAIL FROM:<x@y>\rdos\ntres"));
        e->paste();
        pegado = e->text();
        BitBtn1(d)->click();
    }));
    // All three kinds of break are dropped and the pieces are joined with nothing between them.
    QCOMPARE(pegado, QStringLiteral("unoMAIL FROM:<x@y>dostres"));
    QVERIFY(w->close());
    const QList<QByteArray> lineas = test::readFile(ini()).split('\n');
    // Split on LF alone: seven lines ending in CR LF plus the empty piece after the last LF gives
    // 8.
    QCOMPARE(lineas.size(), 8);
    // Each piece still ends in CR, because only the LF was split on.
    QVERIFY(lineas.contains("unoMAIL FROM:<x@y>dostres\r"));
}

// QTEST_MAIN creates the application object and runs each private slot as a test, with its _data
// rows where it has them.
QTEST_MAIN(TstConfiguracion)
#include "tst_configuracion.moc"
