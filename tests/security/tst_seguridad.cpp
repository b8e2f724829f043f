/*
 * Tests the secure-connection feature through the real main window: the "Conexión segura" menu
 * item and dialog, the "servidor.ini" file that dialog writes, the password prompt and sends to a
 * loopback SMTP server. Each test gets a fresh temporary folder from init, builds the program on
 * it with arrancar, and has cleanup destroy both. Modal windows are answered by handlers set with
 * test::onNextModal before the action that opens them, since that action does not return until the
 * modal closes. The session bus points nowhere, so the keyring never answers and the password is
 * always asked for or taken from memory.
 */
#include "LoopbackServers.h"
#include "TestSupport.h"

#include "app/Programa.h"
#include "platform/SmtpClient.h"
#include "platform/TextEdits.h"
#include "security/Contrasenas.h"
#include "security/ServidorIni.h"
#include "security/TVSeguridad.h"
#include "shell/FormPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace pulsara;

// The window's controls, by their object names.
QLabel *Label1(const QObject *v)
{
    // Each of these helpers finds the child of the given window with that object name through
    // test::control, typed as the control the tests use.
    return test::control<QLabel>(v, "Label1");
}

QComboBox *Seguridad(const QObject *v)
{
    return test::control<QComboBox>(v, "Seguridad");
}

LineEdit *Puerto(const QObject *v)
{
    return test::control<LineEdit>(v, "Puerto");
}

QCheckBox *Autenticacion(const QObject *v)
{
    return test::control<QCheckBox>(v, "Autenticacion");
}

LineEdit *Login(const QObject *v)
{
    return test::control<LineEdit>(v, "Login");
}

QLineEdit *Clave(const QObject *v)
{
    return test::control<QLineEdit>(v, "Clave");
}

QPushButton *BitBtn1(const QObject *v)
{
    return test::control<QPushButton>(v, "BitBtn1");
}

QPushButton *BitBtn2(const QObject *v)
{
    return test::control<QPushButton>(v, "BitBtn2");
}

using test::SmtpTestServer;
using test::TestCertificates;

namespace
{

// The login and password the secure test server accepts (see opcionesSeguras) and the ones typed
// into the dialogs.
const QString kLogin = QStringLiteral("juan@example.com");
// Also searched for, as plain bytes and as Base64, in every file the program writes during
// envioSeguro.
const QString kClave = QStringLiteral("Clave-secreta-9");

} // namespace

// The secure connection from the user's side: the menu item, the dialog "Conexión segura",
// "servidor.ini", the password prompt and a send from the real window to a loopback server
// that wants TLS and a login.
class TstSeguridad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void elementoDelMenu();
    void dialogoGrabaElFichero();
    void puertoEscritoSeQueda();
    void autenticacionSinCifrarRechazada();
    void escCancela();
    void envioSeguro_data();
    void envioSeguro();
    void contrasenaCancelada();
    void contrasenaErronea();
    void ficheroDanado_data();
    void ficheroDanado();
    void sinFicheroComoSiempre();
    void loginSinCifrarEnElFichero();

private:
    // The program, trusting the test's authority, its mail going to the port given when there
    // is no "servidor.ini".
    void arrancar(quint16 puerto = RutaCorreo::kPuertoSmtp);
    // Opens "Conexión segura" from its menu item and runs the action on it while it shows.
    void abrirSeguridad(const std::function<void(TVSeguridad *)> &accion);
    // A server that wants TLS ("starttls" or "implicit") and the test's login.
    SmtpTestServer::Options opcionesSeguras(const QString &tls) const;
    // Always writes autenticacion=true with kLogin; only the port, the security word and recordar
    // vary.
    void escribirIni(quint16 puerto, const QString &seguridad, bool recordar = false);
    void componerYEnviar();
    // Answers the next "Contraseña" dialog with the password, or with Cancelar.
    void responderContrasena(const QString &clave, bool aceptar = true);
    // Tests that stop a send expect this log to be empty; envioSeguro expects the recipient in it.
    QByteArray registro() const { return test::readFile(m_dir->filePath("mensajes.log")); }

    // Created once in initTestCase; its authority goes to each program and its localhost
    // certificate and key go to each secure server.
    TestCertificates m_certificados;
    // Replaced in init for every test, so a "servidor.ini" or "mensajes.log" from one test never
    // reaches the next.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Programa> m_p;
    // Points into m_p, so cleanup clears it together with the program.
    TVPrincipal *w = nullptr;
    // Texts written to status panel 0 only, in order, since the last arrancar or clear.
    QStringList m_paneles;
    // Counts only the password dialogs that responderContrasena answered; other modals it closes
    // are not counted.
    int m_preguntas = 0;
};

void TstSeguridad::initTestCase()
{
    // No secret service here: the keyring cannot answer, so the password is asked for.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pulsara-test-bus");
    qunsetenv("DISPLAY");
    test::prepareApplication();
    // The certificates are made once for the whole run; on failure the message says why.
    QVERIFY2(m_certificados.create(), qPrintable(m_certificados.errorText()));
}

void TstSeguridad::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_paneles.clear();
    m_preguntas = 0;
}

void TstSeguridad::cleanup()
{
    // The program was built on the folder's path, so it is destroyed before the folder is removed.
    m_p.reset();
    w = nullptr;
    m_dir.reset();
}

void TstSeguridad::arrancar(quint16 puerto)
{
    OpcionesEnvio opciones = test::opcionesEnvio();
    opciones.puertoCorreo = puerto;
    // Makes the program trust the test authority, so the server's localhost certificate verifies.
    opciones.autoridades = m_certificados.authority();
    m_p = std::make_unique<Programa>(m_dir->path(), opciones);
    w = &m_p->principal;
    test::prepararCorreo(*m_p, QStringLiteral("localhost"));
    w->conf();
    // Panel 0 carries the send's progress texts that the tests compare, such as "Conectado" and
    // "Mensaje enviado".
    connect(w, &TVPrincipal::panelEscrito, this, [this](int i, const QString &t) {
        if (i == 0)
            m_paneles.append(t);
    });
    m_p->mostrar();
    // Waiting for exposure lets later clicks and modals reach a shown window.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

SmtpTestServer::Options TstSeguridad::opcionesSeguras(const QString &tls) const
{
    SmtpTestServer::Options opciones;
    opciones.tls = tls;
    opciones.certFile = m_certificados.certFile(TestCertificates::Server::Localhost);
    opciones.keyFile = m_certificados.keyFile(TestCertificates::Server::Localhost);
    opciones.user = kLogin;
    opciones.password = kClave;
    return opciones;
}

void TstSeguridad::abrirSeguridad(const std::function<void(TVSeguridad *)> &accion)
{
    bool visto = false;
    // The handler must exist before trigger() because the modal dialog opens and closes inside
    // that call; any other modal is closed and leaves visto false, failing the test.
    test::onNextModal(w, [&](QWidget *modal) {
        auto *d = qobject_cast<TVSeguridad *>(modal);
        visto = d != nullptr;
        if (d)
            accion(d);
        else
            modal->close();
    });
    w->findChild<QAction *>(QStringLiteral("Seguridad1"))->trigger();
    QVERIFY(visto);
}

void TstSeguridad::escribirIni(quint16 puerto, const QString &seguridad, bool recordar)
{
    test::writeFile(m_dir->filePath("servidor.ini"),
                    QStringLiteral("[servidor]\npuerto=%1\nseguridad=%2\nautenticacion=true\n"
                                   "login=%3\nrecordar=%4\n")
                        .arg(puerto)
                        .arg(seguridad, kLogin, recordar ? "true" : "false")
                        .toUtf8());
}

void TstSeguridad::componerYEnviar()
{
    // Picks the company, calls ComboChange, fills the recipient and text, then clicks Boton2 to
    // send.
    w->ponerCompania(QStringLiteral("Sin Compañia"));
    w->ComboChange();
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("ana@example.net"));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("Hola"));
    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("Boton2")), Qt::LeftButton);
}

void TstSeguridad::responderContrasena(const QString &clave, bool aceptar)
{
    // clave and aceptar are captured by value because the handler runs later, after this function
    // has returned.
    test::onNextModal(w, [this, clave, aceptar](QWidget *modal) {
        auto *d = qobject_cast<DialogoContrasena *>(modal);
        // A modal that is not the password dialog is closed without being counted.
        if (!d) {
            modal->close();
            return;
        }
        ++m_preguntas;
        QCOMPARE(d->windowTitle(), QStringLiteral("Contraseña"));
        QVERIFY(d->isModal());
        // Types key by key as a user would, then checks the field hides the text.
        QTest::keyClicks(Clave(d), clave);
        QCOMPARE(Clave(d)->echoMode(), QLineEdit::Password);
        (aceptar ? BitBtn1(d) : BitBtn2(d))->click();
    });
}

void TstSeguridad::elementoDelMenu()
{
    arrancar();
    QMenu *utilidades = w->findChild<QMenu *>(QStringLiteral("Utilidades1"));
    QVERIFY(utilidades);
    // After "Configuración...", and followed only by "Vía de envío...".
    const QList<QAction *> items = utilidades->actions();
    const auto *seguridad = w->findChild<QAction *>(QStringLiteral("Seguridad1"));
    // Seguridad1 must sit directly after Configuracion1.
    QCOMPARE(items.indexOf(seguridad),
             items.indexOf(w->findChild<QAction *>(QStringLiteral("Configuracion1"))) + 1);
    // Everything after Seguridad1 must be exactly the one Modem1 action.
    QCOMPARE(items.mid(items.indexOf(seguridad) + 1),
             QList<QAction *>{w->findChild<QAction *>(QStringLiteral("Modem1"))});
    QCOMPARE(w->findChild<QAction *>(QStringLiteral("Seguridad1"))->text(),
             QStringLiteral("Conexión segura..."));

    // With no "servidor.ini" the dialog opens on no security, port 25, authentication off and the
    // login disabled.
    abrirSeguridad([&](TVSeguridad *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Conexión segura"));
        QCOMPARE(Seguridad(d)->currentText(), QStringLiteral("Ninguna"));
        QCOMPARE(Puerto(d)->text(), QStringLiteral("25"));
        QVERIFY(!Autenticacion(d)->isChecked());
        QVERIFY(!Login(d)->isEnabled());
        QCOMPARE(Login(d)->placeholderText(), QStringLiteral("pulsara"));
        // The dialog takes the main window's background colour and font family.
        QCOMPARE(d->palette().color(QPalette::Window), w->palette().color(QPalette::Window));
        QVERIFY(Label1(d)->font().bold());
        QVERIFY(BitBtn1(d)->font().bold());
        QCOMPARE(d->font().family(), w->font().family());
        BitBtn2(d)->click();
    });
    // Cancelar writes nothing.
    QVERIFY(!QFile::exists(m_dir->filePath("servidor.ini")));
    // Its place is kept with the other windows'.
    QVERIFY(QSettings(FormPlacement::fileName(), QSettings::IniFormat)
                .childGroups()
                .contains(QStringLiteral("seguridad")));
}

void TstSeguridad::dialogoGrabaElFichero()
{
    arrancar();
    abrirSeguridad([&](TVSeguridad *d) {
        // setCurrentIndex alone does not emit activated, which only user interaction sends, so it
        // is emitted by hand; index 1 gives port 587 and index 2 gives 465.
        Seguridad(d)->setCurrentIndex(1);
        emit Seguridad(d)->activated(1);
        QCOMPARE(Puerto(d)->text(), QStringLiteral("587"));
        Seguridad(d)->setCurrentIndex(2);
        emit Seguridad(d)->activated(2);
        QCOMPARE(Puerto(d)->text(), QStringLiteral("465"));
        // Clicks 6 pixels from the left edge at mid-height instead of the default centre.
        QTest::mouseClick(Autenticacion(d), Qt::LeftButton, {},
                          QPoint(6, Autenticacion(d)->height() / 2));
        QVERIFY(Autenticacion(d)->isChecked());
        QVERIFY(Login(d)->isEnabled());
        QTest::keyClicks(Login(d), kLogin);
        QTest::keyClicks(Clave(d), kClave);
        BitBtn1(d)->click();
    });
    // Reads the written file back with the program's own reader and checks each setting, and that
    // the password is not in it.
    const servidor_ini::Lectura l = servidor_ini::leer(m_dir->filePath("servidor.ini"));
    QVERIFY(l.existe);
    QVERIFY(l.error.isEmpty());
    QCOMPARE(l.ajustes.puerto, quint16(465));
    QCOMPARE(l.ajustes.seguridad, servidor_ini::Seguridad::Tls);
    QVERIFY(l.ajustes.autenticacion);
    QCOMPARE(l.ajustes.login, kLogin);
    QVERIFY(!test::readFile(m_dir->filePath("servidor.ini")).contains(kClave.toUtf8()));
    // The password typed there is the one the next send uses: no question.
    const std::optional<QString> clave =
        m_p->contrasenas.obtener(w, w->color(), w->estado().servidor, kLogin, false);
    QCOMPARE(clave, std::optional<QString>(kClave));
}

void TstSeguridad::puertoEscritoSeQueda()
{
    arrancar();
    abrirSeguridad([&](TVSeguridad *d) {
        // Selecting all first makes the typed "2525" replace "25".
        Puerto(d)->selectAll();
        QTest::keyClicks(Puerto(d), QStringLiteral("2525"));
        Seguridad(d)->setCurrentIndex(1);
        emit Seguridad(d)->activated(1);
        // A port the user typed is not replaced when the security changes.
        QCOMPARE(Puerto(d)->text(), QStringLiteral("2525"));
        BitBtn1(d)->click();
    });
    const servidor_ini::Lectura l = servidor_ini::leer(m_dir->filePath("servidor.ini"));
    QCOMPARE(l.ajustes.puerto, quint16(2525));
    QCOMPARE(l.ajustes.seguridad, servidor_ini::Seguridad::StartTls);
}

void TstSeguridad::autenticacionSinCifrarRechazada()
{
    arrancar();
    test::BoxSeen aviso;
    bool abierto = false;
    abrirSeguridad([&](TVSeguridad *d) {
        // Authentication with security left at "Ninguna": Aceptar shows kAuthNeedsTls, the dialog
        // stays open, and Cancelar then closes it without writing the file.
        Autenticacion(d)->setChecked(true);
        test::answerNextBox(d, aviso);
        BitBtn1(d)->click();
        abierto = d->isVisible();
        BitBtn2(d)->click();
    });
    QVERIFY(aviso.seen);
    QCOMPARE(aviso.text, SmtpClient::kAuthNeedsTls);
    QVERIFY(abierto);
    QVERIFY(!QFile::exists(m_dir->filePath("servidor.ini")));
}

void TstSeguridad::escCancela()
{
    arrancar();
    abrirSeguridad([&](TVSeguridad *d) {
        // Escape closes the dialog without saving even after a change, and no TVSeguridad is left
        // among w's children.
        Seguridad(d)->setCurrentIndex(2);
        QTest::keyClick(Seguridad(d), Qt::Key_Escape);
    });
    QVERIFY(!QFile::exists(m_dir->filePath("servidor.ini")));
    QVERIFY(!w->findChild<TVSeguridad *>());
}

void TstSeguridad::envioSeguro_data()
{
    QTest::addColumn<QString>("tls");
    QTest::addColumn<QString>("seguridad");
    QTest::addColumn<bool>("recordar");
    // Columns: the server's TLS mode, the word written as "seguridad", and the "recordar" value;
    // the second row keeps the password with a keyring that cannot answer.
    QTest::newRow("STARTTLS") << "starttls"
                              << "starttls" << false;
    QTest::newRow("TLS, llavero sin respuesta") << "implicit"
                                                << "tls" << true;
}

void TstSeguridad::envioSeguro()
{
    QFETCH(QString, tls);
    QFETCH(QString, seguridad);
    QFETCH(bool, recordar);
    SmtpTestServer servidor;
    QVERIFY2(servidor.start(opcionesSeguras(tls)), qPrintable(servidor.errorText()));
    escribirIni(servidor.port(), seguridad, recordar);
    arrancar();

    // Asked once per run: the second send takes it from memory.
    for (int envio = 1; envio <= 2; ++envio) {
        m_paneles.clear();
        if (envio == 1)
            responderContrasena(kClave);
        componerYEnviar();
        QCOMPARE(m_preguntas, 1);
        // QTRY waits until the server holds envio messages, 1 then 2.
        QTRY_COMPARE(servidor.messages().size(), envio);
        const SmtpTestServer::Message m = servidor.messages().last();
        QVERIFY(m.accepted);
        QVERIFY(m.tls);
        QCOMPARE(m.authLogin, kLogin);
        QCOMPARE(m.rcptTos, QStringList{QStringLiteral("ana@example.net")});
        const QStringList esperados{QStringLiteral("Conexión segura..."),
                                    QStringLiteral("Autenticando..."), QStringLiteral("Conectado"),
                                    QStringLiteral("Enviando Mensaje...")};
        // Each wait for the keyring is said while it lasts; the send's own texts follow.
        QStringList paneles = m_paneles;
        // Drops each keyring-wait text and the empty text after it if there is one; for example
        // "Conexión segura...", wait, "", "Autenticando..." becomes "Conexión segura...",
        // "Autenticando...".
        for (int espera; (espera = paneles.indexOf(
                              QStringLiteral("Esperando al llavero del escritorio..."))) >= 0;)
            paneles.remove(espera, paneles.value(espera + 1).isEmpty() ? 2 : 1);
        // With the waits removed, the first four texts must be exactly the expected sequence.
        QCOMPARE(paneles.mid(0, 4), esperados);
        QCOMPARE(m_paneles.last(), QStringLiteral("Mensaje enviado"));
    }
    QVERIFY(registro().contains("ana@example.net"));

    // The password is in no file the program writes.
    bool cerrar = true;
    // Closing writes the program's files, such as "sms.ini"; every file under the folder plus the
    // placement file is then searched for the password, plain or Base64.
    w->FormCloseQuery(cerrar);
    QVERIFY(QFile::exists(m_dir->filePath("sms.ini")));
    QStringList ficheros{FormPlacement::fileName()};
    QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        ficheros << it.next();
    for (const QString &f : ficheros) {
        const QByteArray bytes = test::readFile(f);
        QVERIFY2(!bytes.contains(kClave.toUtf8()), qPrintable(f));
        QVERIFY2(!bytes.contains(kClave.toUtf8().toBase64()), qPrintable(f));
    }
}

void TstSeguridad::contrasenaCancelada()
{
    SmtpTestServer servidor;
    // A plain server without TLS; cancelling the prompt must stop the send before any session is
    // opened.
    QVERIFY2(servidor.start(), qPrintable(servidor.errorText()));
    escribirIni(servidor.port(), QStringLiteral("starttls"));
    arrancar();
    responderContrasena(QString(), false);
    componerYEnviar();
    QCOMPARE(m_preguntas, 1);
    QCOMPARE(servidor.sessionCount(), 0);
    QCOMPARE(m_paneles.last(), QStringLiteral("Mensaje no enviado"));
    QVERIFY(registro().isEmpty());
}

void TstSeguridad::contrasenaErronea()
{
    SmtpTestServer servidor;
    QVERIFY2(servidor.start(opcionesSeguras(QStringLiteral("starttls"))),
             qPrintable(servidor.errorText()));
    escribirIni(servidor.port(), QStringLiteral("starttls"));
    arrancar();

    test::BoxAnswerer avisos;
    // The server refuses "mala": one notice, no "MAIL FROM" on the wire, nothing logged.
    responderContrasena(QStringLiteral("mala"));
    componerYEnviar();
    QCOMPARE(m_preguntas, 1);
    QCOMPARE(avisos.seen.size(), 1);
    QCOMPARE(avisos.seen.first().text, QStringLiteral("Usuario o contraseña rechazados"));
    QCOMPARE(m_paneles.last(), QStringLiteral("Mensaje no enviado"));
    QVERIFY(servidor.messages().isEmpty());
    QVERIFY(!servidor.wire().contains("MAIL FROM"));
    QVERIFY(registro().isEmpty());

    // A refused password is asked for again at the next send.
    responderContrasena(kClave);
    // The refused password is not kept, so the second send asks again and m_preguntas becomes 2.
    componerYEnviar();
    QCOMPARE(m_preguntas, 2);
    QTRY_COMPARE(servidor.messages().size(), 1);
    QCOMPARE(m_paneles.last(), QStringLiteral("Mensaje enviado"));
}

void TstSeguridad::ficheroDanado_data()
{
    QTest::addColumn<QByteArray>("contenido");
    QTest::addColumn<QString>("detalle");
    // 70000 is beyond the largest port, 65535, and "ssl" is not a known security word; each notice
    // names the bad key in quotes.
    QTest::newRow("puerto fuera de rango")
        << QByteArray("[servidor]\npuerto=70000\n") << QStringLiteral("\"puerto\"");
    QTest::newRow("seguridad desconocida")
        << QByteArray("[servidor]\nseguridad=ssl\n") << QStringLiteral("\"seguridad\"");
}

void TstSeguridad::ficheroDanado()
{
    QFETCH(QByteArray, contenido);
    QFETCH(QString, detalle);
    SmtpTestServer servidor;
    QVERIFY2(servidor.start(), qPrintable(servidor.errorText()));
    test::writeFile(m_dir->filePath("servidor.ini"), contenido);
    // The port given reaches the server, so the zero session count shows the damaged file stops
    // the send rather than the send going astray.
    arrancar(servidor.port());
    test::BoxAnswerer avisos;
    componerYEnviar();
    QCOMPARE(avisos.seen.size(), 1);
    const QString texto = avisos.seen.first().text;
    QVERIFY2(texto.startsWith(QStringLiteral("El fichero \"servidor.ini\" está dañado: ")),
             qPrintable(texto));
    QVERIFY2(texto.contains(detalle), qPrintable(texto));
    QCOMPARE(servidor.sessionCount(), 0);
    QCOMPARE(m_paneles.last(), QStringLiteral("Mensaje no enviado"));
    // The file is left as the user wrote it.
    QCOMPARE(test::readFile(m_dir->filePath("servidor.ini")), contenido);
}

void TstSeguridad::sinFicheroComoSiempre()
{
    SmtpTestServer servidor;
    QVERIFY2(servidor.start(), qPrintable(servidor.errorText()));
    // With no "servidor.ini" the send goes to the given port in plain SMTP: HELO then MAIL FROM,
    // with no password prompt and no file created.
    arrancar(servidor.port());
    componerYEnviar();
    QTRY_COMPARE(servidor.messages().size(), 1);
    QVERIFY(servidor.wire().startsWith("HELO pulsara\r\nMAIL FROM:<jose@example.org>\r\n"));
    QCOMPARE(m_preguntas, 0);
    QVERIFY(!QFile::exists(m_dir->filePath("servidor.ini")));
}

void TstSeguridad::loginSinCifrarEnElFichero()
{
    // Written by hand: a login over a plain connection is refused before anything goes out.
    SmtpTestServer servidor;
    QVERIFY2(servidor.start(), qPrintable(servidor.errorText()));
    // escribirIni always sets autenticacion=true, so "ninguna" asks for a login over a plain
    // connection.
    escribirIni(servidor.port(), QStringLiteral("ninguna"));
    arrancar();
    test::BoxAnswerer avisos;
    componerYEnviar();
    // The refusal comes before the password prompt, which never shows.
    QCOMPARE(m_preguntas, 0);
    QCOMPARE(avisos.seen.size(), 1);
    QCOMPARE(avisos.seen.first().text, SmtpClient::kAuthNeedsTls);
    QCOMPARE(servidor.sessionCount(), 0);
    QCOMPARE(m_paneles.last(), QStringLiteral("Mensaje no enviado"));
    QVERIFY(registro().isEmpty());
}

QTEST_MAIN(TstSeguridad)
#include "tst_seguridad.moc"
