/*
 * Drives the main window end to end, with SMS leaving through a simulated ModemManager on a
 * private system bus and mail going to a local SMTP test server. Each test writes modem.ini, and
 * sometimes the message store, into a fresh directory, starts the python service when needed, then
 * starts the program with arrancar(). componer() fills the form, and enviar() and
 * enviarAlmacenados() press the send buttons. Results are read from the service's log of Create,
 * Send and Delete calls, the SMTP server, the send log, the store file and the status panels.
 * Because the slots run in declaration order, sinModemNadaCambia can check that the system bus was
 * never opened.
 */
#include "LoopbackServers.h"
#include "ModemSimulado.h"
#include "TestSupport.h"

#include "app/Programa.h"
#include "modem/ClienteModem.h"
#include "envio/RutaMovil.h"
#include "modem/TVModem.h"
#include "platform/Cp1252.h"
#include "platform/TextEdits.h"
#include "store/Almacen.h"

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace pulsara;
using test::ModemManagerSimulado;

namespace
{

// One modem with signal 80 in the given state. The default state is the one every successful send
// here uses.
QJsonArray unModem(int estado = 8)
{
    return {test::modem(QStringLiteral("Quectel"), QStringLiteral("EC25"),
                        QStringLiteral("Movistar"), 80, estado)};
}

// With usar=true and prefijo=+34 the modem route is on, and each number reaches the modem with +34
// in front.
const QByteArray kModemIni = "[modem]\nusar=true\nmodem=\nprefijo=+34\n";

TMensaje mensaje(const QString &destinatario, const QString &texto)
{
    TMensaje m;
    m.setDestinatario(destinatario);
    m.setMensaje(texto);
    return m;
}

} // namespace

// The main window with the SMS leaving through a mobile modem: ModemManager stood up on a
// private system bus, the mail going to a real SMTP server on 127.0.0.1.
class TstPrincipalModem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // First: nothing here may have reached the bus before it.
    void sinModemNadaCambia();
    void menu();
    void dialogoElige();
    void ficheroDanado();
    void servidorDanado();
    void unMensaje_data();
    void unMensaje();
    void sinCompaniaVaPorCorreo();
    void fallos_data();
    void fallos();
    void loteMezclado();
    void desapareceEnMitadDelLote();
    void detener_data();
    void detener();
    void salirDuranteElEnvio_data();
    void salirDuranteElEnvio();
    void contador_data();
    void contador();

private:
    // The program, its ModemManager client waiting as long as the given times say.
    void arrancar(const ClienteModem::Tiempos &modem = ClienteModem::Tiempos());
    void componer(const QString &compania, const QString &destinatario, const QString &texto);
    void enviar()
    {
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("Boton2")), Qt::LeftButton);
    }
    void enviarAlmacenados()
    {
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("Boton3")), Qt::LeftButton);
    }
    void almacenar(const QList<TMensaje> &mensajes);
    // The recipients of the send log's entries, in order.
    QStringList registrados() const;
    QStringList almacen() const;
    QStringList creados(const ModemManagerSimulado &mm) const;
    // The modem is in use: the counter tells a long text for MoviStar in SMS.
    bool modemEnUso();
    // Sends one message to a number, or the store of three numbers, through a modem that
    // never says "sent", and runs the action once the modem has been handed the message.
    // The store's bytes before the send go to `antes`.
    void enviarSinFin(ModemManagerSimulado &mm, bool lote, const std::function<void()> &accion,
                      QByteArray &antes);

    // Created once in initTestCase; every Programa in every test talks to this bus.
    std::unique_ptr<test::BusPrivado> m_bus;
    // A new directory for each test, created in init and removed in cleanup after the program, so
    // no file carries over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
    test::SmtpTestServer m_smtp;
    std::unique_ptr<Programa> m_p;
    TVPrincipal *w = nullptr;
    // Every text written to status panel 0 since arrancar, in order. unMensaje checks the
    // intermediate states here.
    QStringList m_panel0;
};

void TstPrincipalModem::initTestCase()
{
    test::prepareApplication();
    m_bus = std::make_unique<test::BusPrivado>();
    QVERIFY(m_bus->ok());
    QVERIFY2(m_smtp.start(), qPrintable(m_smtp.errorText()));
}

void TstPrincipalModem::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_panel0.clear();
}

void TstPrincipalModem::cleanup()
{
    // The program is destroyed first, while its directory still exists, and w is cleared because
    // it pointed into that program.
    m_p.reset();
    w = nullptr;
    m_dir.reset();
}

void TstPrincipalModem::arrancar(const ClienteModem::Tiempos &modem)
{
    // The mail port is the test server's, and the modem timeouts are the ones the caller gives.
    OpcionesEnvio opciones = test::opcionesEnvio();
    opciones.puertoCorreo = m_smtp.port();
    opciones.tiemposModem = modem;
    m_p = std::make_unique<Programa>(m_dir->path(), opciones);
    w = &m_p->principal;
    test::prepararCorreo(*m_p, QStringLiteral("127.0.0.1"));
    w->findChild<QToolButton *>(QStringLiteral("Boton2"))->setEnabled(true);
    w->aviso_visto = true;
    // Connected before the window is shown, so no panel-0 text written afterwards is missed.
    connect(w, &TVPrincipal::panelEscrito, this, [this](int i, const QString &t) {
        if (i == 0)
            m_panel0.append(t);
    });
    m_p->mostrar();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TstPrincipalModem::componer(const QString &compania, const QString &destinatario,
                                 const QString &texto)
{
    w->ponerCompania(compania);
    w->ComboChange();
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(destinatario);
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(texto);
}

void TstPrincipalModem::almacenar(const QList<TMensaje> &mensajes)
{
    // The count n is passed through each anadir call in turn.
    qint32 n = 0;
    for (const TMensaje &m : mensajes)
        almacen::anadir(m_dir->filePath(almacen::kFichero), m, n);
}

QStringList TstPrincipalModem::registrados() const
{
    // The log is CP1252 text with CR LF line ends. Each send line holds the marker followed by the
    // recipient and one more character, which chopped(1) drops.
    const QString log =
        cp1252::decode(test::readFile(m_dir->filePath(QStringLiteral("mensajes.log"))));
    QStringList a;
    static const QString marca = QStringLiteral("envio el siguiente mensaje a ");
    for (const QString &linea : log.split(QStringLiteral("\r\n")))
        if (linea.contains(marca))
            a.append(linea.section(marca, 1).chopped(1));
    return a;
}

QStringList TstPrincipalModem::almacen() const
{
    QStringList d;
    const QString ruta = m_dir->filePath(almacen::kFichero);
    // A missing store file means nothing is stored, not an error.
    if (QFileInfo::exists(ruta))
        for (const TMensaje &m : test::mensajesAlmacenados(test::readFile(ruta)))
            d.append(m.destinatario);
    return d;
}

bool TstPrincipalModem::modemEnUso()
{
    // 'á' forces UCS-2, so these 80 characters need two parts. "(2 SMS)" appears only when the
    // chosen route counts in SMS; otherwise no part count is shown.
    componer(QStringLiteral("MoviStar"), QStringLiteral("600123456"),
             QStringLiteral("á") + QString(79, QLatin1Char('x')));
    return w->panel(1).endsWith(QStringLiteral("(2 SMS)"));
}

QStringList TstPrincipalModem::creados(const ModemManagerSimulado &mm) const
{
    QStringList c;
    for (const QJsonObject &o : mm.creados())
        c.append(o[QStringLiteral("number")].toString() + QLatin1Char(' ') +
                 o[QStringLiteral("text")].toString());
    return c;
}

// A user who never opens "Vía de envío...": no file is written, the bus is never reached, and the
// messages for the operators go by mail as ever.
void TstPrincipalModem::sinModemNadaCambia()
{
    // No modem.ini is written, so the program runs as it does without a modem.
    arrancar();
    componer(QStringLiteral("MoviStar"), QStringLiteral("600123456"), QStringLiteral("hola"));
    const int antes = m_smtp.messages().size();
    test::BoxAnswerer cajas;
    enviar();
    QCOMPARE(m_smtp.messages().size(), antes + 1);
    QCOMPARE(m_smtp.messages().last().rcptTos,
             QStringList{QStringLiteral("600123456@correo.movistar.net")});
    // The program is destroyed first, so any file it writes on exit already exists when the check
    // runs.
    m_p.reset();
    QVERIFY(!QFileInfo::exists(m_dir->filePath(archivo_modem::kFichero)));
    // Qt's own connection to the system bus is made the first time it is asked for.
    QVERIFY(!QDBusConnection(QStringLiteral("qt_default_system_bus")).isConnected());
}

void TstPrincipalModem::menu()
{
    arrancar();
    auto *utilidades = w->menuBar()->findChild<QMenu *>(QStringLiteral("Utilidades1"));
    QVERIFY(utilidades);
    const QList<QAction *> items = utilidades->actions();
    const auto *seguridad = w->findChild<QAction *>(QStringLiteral("Seguridad1"));
    const auto *modem = w->findChild<QAction *>(QStringLiteral("Modem1"));
    QVERIFY(modem);
    QCOMPARE(modem->text(), QStringLiteral("Vía de envío..."));
    // The menu item sits directly after the security item in the Utilidades menu.
    QCOMPARE(items.indexOf(modem), items.indexOf(seguridad) + 1);
}

// "Aceptar" in the dialog writes the file and the modem is used at once.
void TstPrincipalModem::dialogoElige()
{
    // The service is up before the program starts, so the client finds it at send time.
    ModemManagerSimulado mm(unModem());
    QVERIFY(mm.listo());
    arrancar();
    // There is no file yet, so the counter shows no part count.
    QVERIFY(!modemEnUso());
    bool visto = false;
    // Answers the dialog when it opens: it picks the modem route and presses Aceptar (BitBtn1).
    // Other modal windows are ignored.
    test::onNextModal(w, [&](QWidget *d) {
        auto *dialogo = qobject_cast<TVModem *>(d);
        if (!dialogo)
            return;
        visto = true;
        test::control<QRadioButton>(&*dialogo, "ViaModem")->setChecked(true);
        test::control<QPushButton>(&*dialogo, "BitBtn1")->click();
    });
    w->findChild<QAction *>(QStringLiteral("Modem1"))->trigger();
    QVERIFY(visto);
    QVERIFY(modemEnUso());
    // Only the first 18 bytes, the section header and the usar line, are fixed; the rest follows
    // the chosen modem.
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)).left(18),
             QByteArray("[modem]\nusar=true\n"));
    componer(QStringLiteral("MoviStar"), QStringLiteral("600123456"), QStringLiteral("hola"));
    test::BoxAnswerer cajas;
    enviar();
    // The prefix from the file is put in front of the typed number.
    QCOMPARE(creados(mm), QStringList{QStringLiteral("+34600123456 hola")});
    // The probe of the first test sees a connection once there is one.
    QVERIFY(QDBusConnection(QStringLiteral("qt_default_system_bus")).isConnected());
}

// A damaged file is told at start and the modem is not used.
void TstPrincipalModem::ficheroDanado()
{
    // usar=quizas is not a boolean, so reading the file at start fails.
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), "[modem]\nusar=quizas\n");
    test::BoxAnswerer cajas;
    arrancar();
    QCOMPARE(cajas.seen.size(), 1);
    QVERIFY2(cajas.seen[0].text.contains(archivo_modem::kFichero), qPrintable(cajas.seen[0].text));
    QVERIFY(!modemEnUso());
    // The file is left as it was.
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)),
             QByteArray("[modem]\nusar=quizas\n"));
}

// The SMS gateway server chosen with its file damaged: told at start, and the SMS go by the
// gateways; neither file is touched.
void TstPrincipalModem::servidorDanado()
{
    // modem.ini itself is sound and chooses the server route. The damaged file is the server's,
    // and the message box must name it.
    const QByteArray modem = "[modem]\nusar=false\nmodem=\nprefijo=+34\nvia=servidorsms\n";
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), modem);
    test::writeFile(m_dir->filePath(archivo_servidor_sms::kFichero),
                    "[servidorsms]\nclave=secreta\n");
    test::BoxAnswerer cajas;
    arrancar();
    QCOMPARE(cajas.seen.size(), 1);
    QVERIFY2(cajas.seen[0].text.contains(archivo_servidor_sms::kFichero),
             qPrintable(cajas.seen[0].text));
    QVERIFY(!modemEnUso());
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)), modem);
    QCOMPARE(test::readFile(m_dir->filePath(archivo_servidor_sms::kFichero)),
             QByteArray("[servidorsms]\nclave=secreta\n"));
}

void TstPrincipalModem::unMensaje_data()
{
    QTest::addColumn<QString>("compania");
    QTest::addColumn<QString>("registrado");
    // registrado is how the send log names the recipient: the mail address built for the operator
    // for two companies, and the bare number for the third.
    QTest::newRow("MoviStar") << "MoviStar"
                              << "600123456@correo.movistar.net";
    QTest::newRow("Airtel") << "Airtel"
                            << "a600123456@airtelmail.es";
    QTest::newRow("AmenaPolis, not the web form") << "AmenaPolis"
                                                  << "600123456";
}

void TstPrincipalModem::unMensaje()
{
    QFETCH(QString, compania);
    QFETCH(QString, registrado);
    ModemManagerSimulado mm(unModem());
    QVERIFY(mm.listo());
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), kModemIni);
    arrancar();
    const int correos = m_smtp.messages().size();
    // Accents, the euro sign and braces must reach the modem exactly as typed.
    const QString texto = QStringLiteral("¿Qué tal, Núñez? 50€ {ok}");
    componer(compania, QStringLiteral("600123456"), texto);
    test::BoxAnswerer cajas;
    enviar();
    // No message box appeared, so the send finished without a warning.
    QVERIFY(cajas.seen.isEmpty());
    QCOMPARE(creados(mm), QStringList{QStringLiteral("+34600123456 ") + texto});
    // No mail was sent: the operator's message went only through the modem.
    QCOMPARE(m_smtp.messages().size(), correos);
    QCOMPARE(registrados(), QStringList{registrado});
    // The panel passed through the connecting, sending and delivered states before settling on its
    // final text.
    for (const QString &t : {RutaMovil::kConectando, RutaMovil::kEnviando, RutaMovil::kEntregado})
        QVERIFY2(m_panel0.contains(t), qPrintable(m_panel0.join(QLatin1Char('|'))));
    QCOMPARE(w->panel(0), QStringLiteral("Mensaje enviado"));
}

void TstPrincipalModem::sinCompaniaVaPorCorreo()
{
    ModemManagerSimulado mm(unModem());
    QVERIFY(mm.listo());
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), kModemIni);
    arrancar();
    const int correos = m_smtp.messages().size();
    // A recipient with no company is a mail address, which goes by mail and never reaches the
    // modem.
    componer(QStringLiteral("Sin Compañia"), QStringLiteral("ana@example.org"),
             QStringLiteral("hola"));
    test::BoxAnswerer cajas;
    enviar();
    QCOMPARE(m_smtp.messages().size(), correos + 1);
    QCOMPARE(m_smtp.messages().last().rcptTos, QStringList{QStringLiteral("ana@example.org")});
    QVERIFY(mm.creados().isEmpty());
}

// Each failure shows its notice, and nothing is recorded as sent.
void TstPrincipalModem::fallos_data()
{
    QTest::addColumn<bool>("servicio");
    QTest::addColumn<QJsonArray>("modems");
    QTest::addColumn<QString>("envio");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("no ModemManager") << false << QJsonArray() << QString()
                                     << "No se encuentra el servicio de módems (ModemManager)";
    QTest::newRow("no modem") << true << QJsonArray() << QString()
                              << "No hay ningún módem conectado";
    QTest::newRow("SIM locked") << true << unModem(2) << QString()
                                << "La tarjeta SIM del módem está bloqueada: falta el PIN";
    QTest::newRow("no network") << true << unModem(7) << QString() << "El módem no tiene cobertura";
    // "rechazado:" followed by a reason makes the first Send fail with that reason, and the notice
    // repeats it.
    QTest::newRow("refused") << true << unModem() << "rechazado:Red ocupada"
                             << "El módem no ha enviado el mensaje: Red ocupada";
}

void TstPrincipalModem::fallos()
{
    QFETCH(bool, servicio);
    QFETCH(QJsonArray, modems);
    QFETCH(QString, envio);
    QFETCH(QString, aviso);
    // For the row without the service this stays empty, so ModemManager is absent from the bus.
    std::unique_ptr<ModemManagerSimulado> mm;
    if (servicio) {
        mm = std::make_unique<ModemManagerSimulado>(modems, envio.isEmpty() ? QStringList()
                                                                            : QStringList{envio});
        QVERIFY(mm->listo());
    }
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), kModemIni);
    arrancar();
    componer(QStringLiteral("MoviStar"), QStringLiteral("600123456"), QStringLiteral("hola"));
    test::BoxAnswerer cajas;
    enviar();
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, aviso);
    // A failed send leaves nothing in the send log.
    QVERIFY(registrados().isEmpty());
}

// The store holds numbers and a mail address: the numbers go through the modem, the mail by
// mail; the refused message stays stored, and the others are in the send log.
void TstPrincipalModem::loteMezclado()
{
    // The Send replies are used in order, so the second modem message is the one refused.
    ModemManagerSimulado mm(unModem(), {QStringLiteral("enviado"),
                                        QStringLiteral("rechazado:Numero no valido"),
                                        QStringLiteral("enviado")});
    QVERIFY(mm.listo());
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), kModemIni);
    const QString movi = QStringLiteral("600111111@correo.movistar.net");
    const QString air = QStringLiteral("a600222222@airtelmail.es");
    const QString ana = QStringLiteral("ana@example.org");
    const QString otro = QStringLiteral("600333333@correo.movistar.net");
    almacenar({mensaje(movi, QStringLiteral("uno")), mensaje(air, QStringLiteral("dos")),
               mensaje(ana, QStringLiteral("tres")), mensaje(otro, QStringLiteral("cuatro"))});
    arrancar();
    const int correos = m_smtp.messages().size();
    test::BoxAnswerer cajas;
    enviarAlmacenados();
    // All three modem messages were created, the refused one included; the mail message never
    // reached the modem.
    QCOMPARE(creados(mm),
             (QStringList{QStringLiteral("+34600111111 uno"), QStringLiteral("+34600222222 dos"),
                          QStringLiteral("+34600333333 cuatro")}));
    QCOMPARE(m_smtp.messages().size(), correos + 1);
    QCOMPARE(m_smtp.messages().last().rcptTos, QStringList{ana});
    // The refused recipient is left out of the log; the rest appear in store order.
    QCOMPARE(registrados(), (QStringList{movi, ana, otro}));
    // Only the refused message is left in the store.
    QCOMPARE(almacen(), QStringList{air});
    // The refusal is reported once, and the batch went on past it.
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("El módem no ha enviado el mensaje: Numero no valido"));
}

// A modem that goes away mid-batch: the batch stops and every unsent message stays stored.
void TstPrincipalModem::desapareceEnMitadDelLote()
{
    // The first Send succeeds, and at the second the modem disappears.
    ModemManagerSimulado mm(unModem(), {QStringLiteral("enviado"), QStringLiteral("desaparece")});
    QVERIFY(mm.listo());
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), kModemIni);
    const QStringList numeros{QStringLiteral("600111111@correo.movistar.net"),
                              QStringLiteral("600222222@correo.movistar.net"),
                              QStringLiteral("600333333@correo.movistar.net")};
    almacenar({mensaje(numeros[0], QStringLiteral("uno")),
               mensaje(numeros[1], QStringLiteral("dos")),
               mensaje(numeros[2], QStringLiteral("tres"))});
    arrancar();
    test::BoxAnswerer cajas;
    enviarAlmacenados();
    // The second message was created before the modem vanished; the third never reached it.
    QCOMPARE(mm.creados().size(), 2);
    QCOMPARE(registrados(), QStringList{numeros[0]});
    // Both unsent messages stay in the store, in their original order.
    QCOMPARE(almacen(), numeros.mid(1));
    QVERIFY(!cajas.seen.isEmpty());
    // Why the batch stopped, and what stayed.
    QVERIFY2(cajas.seen[0].text.startsWith(ClienteModem::kDesaparecido + QStringLiteral(". ")),
             qPrintable(cajas.seen[0].text));
    // The count of 2 is the message in progress when the modem vanished plus the one never tried.
    QVERIFY(cajas.seen[0].text.contains(QStringLiteral("Mensajes no enviados: 2.")));
}

void TstPrincipalModem::enviarSinFin(ModemManagerSimulado &mm, bool lote,
                                     const std::function<void()> &accion, QByteArray &antes)
{
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), kModemIni);
    if (lote)
        almacenar(
            {mensaje(QStringLiteral("600111111@correo.movistar.net"), QStringLiteral("uno")),
             mensaje(QStringLiteral("a600222222@airtelmail.es"), QStringLiteral("dos")),
             mensaje(QStringLiteral("600333333@correo.movistar.net"), QStringLiteral("tres"))});
    // Captured before the send, so callers can check that the store is unchanged byte for byte.
    antes = test::readFile(m_dir->filePath(almacen::kFichero));
    // Nothing but a stop ends the wait for the modem before this.
    ClienteModem::Tiempos t;
    t.envioMs = 20000;
    arrancar(t);
    // The window must be active, because the Esc key in the stop action goes to its editor.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The action is registered before the send starts. It fires from the event loop while the send
    // waits on the modem, as soon as the python side logs a Send.
    test::whenTrue(
        w, [&mm] { return !mm.enviados().isEmpty(); }, accion);
    if (lote) {
        enviarAlmacenados();
    } else {
        componer(QStringLiteral("MoviStar"), QStringLiteral("600123456"), QStringLiteral("hola"));
        enviar();
    }
}

void TstPrincipalModem::detener_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<bool>("lote");
    QTest::newRow("one message, the Mensaje menu") << QStringLiteral("MDetener") << false;
    QTest::newRow("one message, Esc") << QStringLiteral("Esc") << false;
    QTest::newRow("the store, the tray menu") << QStringLiteral("EDetener") << true;
    QTest::newRow("the store, Esc") << QStringLiteral("Esc") << true;
}

// "Detener el envío" while the modem says nothing: the send ends at once, the message leaves
// the modem, nothing is logged, and what did not go stays stored as it was.
void TstPrincipalModem::detener()
{
    QFETCH(QString, como);
    QFETCH(bool, lote);
    // "calla" makes the modem never answer the Send.
    ModemManagerSimulado mm(unModem(), {QStringLiteral("calla")});
    QVERIFY(mm.listo());
    test::BoxAnswerer cajas;
    bool activas = false;
    QByteArray antes;
    enviarSinFin(
        mm, lote,
        [&] {
            // Both stop actions must be enabled while the send is under way.
            activas = w->findChild<QAction *>(QStringLiteral("MDetener"))->isEnabled() &&
                      w->findChild<QAction *>(QStringLiteral("EDetener"))->isEnabled();
            if (como == QLatin1String("Esc"))
                QTest::keyClick(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), Qt::Key_Escape);
            else
                w->findChild<QAction *>(como)->trigger();
        },
        antes);
    QVERIFY(activas);
    // Only one message reached the modem, because the stop came at the first one, batch or not.
    QCOMPARE(mm.enviados().size(), 1);
    QCOMPARE(mm.creados().size(), 1);
    // The stopped message is deleted from the modem. QTRY allows the delete to arrive after
    // control returns.
    QTRY_COMPARE(mm.borrados(), mm.enviados());
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("mensajes.log"))));
    QVERIFY(!w->findChild<QAction *>(QStringLiteral("MDetener"))->isEnabled());
    QVERIFY(!w->findChild<QAction *>(QStringLiteral("EDetener"))->isEnabled());
    QCOMPARE(test::readFile(m_dir->filePath(almacen::kFichero)), antes);
    if (lote) {
        // The window's count still holds all three stored messages.
        QCOMPARE(w->almacenados, 3);
        QCOMPARE(cajas.seen.size(), 1);
        QVERIFY2(cajas.seen[0].text.startsWith(
                     QStringLiteral("Has detenido el envío de los mensajes almacenados. Mensajes "
                                    "no enviados: 3.")),
                 qPrintable(cajas.seen[0].text));
        QCOMPARE(w->panel(0), QStringLiteral("Envío detenido"));
    } else {
        // No word of the modem's: the user knows he stopped it.
        QVERIFY(cajas.seen.isEmpty());
        QCOMPARE(w->panel(0), QStringLiteral("Envío detenido: mensaje no enviado"));
    }
}

void TstPrincipalModem::salirDuranteElEnvio_data()
{
    QTest::addColumn<bool>("lote");
    QTest::newRow("one message") << false;
    QTest::newRow("the store") << true;
}

// A quit confirmed while the modem says nothing ends the program, keeping the store whole.
void TstPrincipalModem::salirDuranteElEnvio()
{
    QFETCH(bool, lote);
    ModemManagerSimulado mm(unModem(), {QStringLiteral("calla")});
    QVERIFY(mm.listo());
    // The message box is answered with Yes, confirming the quit.
    test::BoxAnswerer cajas(QMessageBox::Yes);
    QByteArray antes;
    enviarSinFin(
        mm, lote, [this] { w->close(); }, antes);
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("Estoy enviando mensajes, ¿De verdad quieres Salir del Programa?"));
    // saliendo is set, so the quit was accepted.
    QVERIFY(w->estado().saliendo);
    QTRY_VERIFY(!w->isVisible());
    // Even on quit, the message handed to the modem is deleted from it.
    QTRY_COMPARE(mm.borrados(), mm.enviados());
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("mensajes.log"))));
    QCOMPARE(test::readFile(m_dir->filePath(almacen::kFichero)), antes);
}

// The counter tells how many SMS a modem, a phone or an SMS gateway server sends a text in;
// otherwise it is as ever.
void TstPrincipalModem::contador_data()
{
    QTest::addColumn<QByteArray>("fichero");
    QTest::addColumn<QString>("compania");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("panel");
    // "á" is outside the GSM alphabet: the whole text goes in parts of 67.
    const QString largo = QStringLiteral("á") + QString(79, QLatin1Char('x'));
    const QByteArray telefono = "[modem]\nusar=false\nmodem=\nprefijo=+34\nvia=telefono\n";
    const QByteArray servidor = "[modem]\nusar=false\nmodem=\nprefijo=+34\nvia=servidorsms\n";
    // "Faltan" counts against 140 whatever the route: 140 − 80 = 60, and 140 − 4 = 136 for "hola".
    // Only the "(2 SMS)" suffix depends on the route.
    QTest::newRow("modem, two parts")
        << kModemIni << "MoviStar" << largo << "Faltan 60 caracteres (2 SMS)";
    QTest::newRow("modem, one part") << kModemIni << "MoviStar"
                                     << "hola"
                                     << "Faltan 136 caracteres";
    // A mail recipient gets no part count even with the modem route on.
    QTest::newRow("modem, mail recipient")
        << kModemIni << "Sin Compañia" << largo << "Faltan 60 caracteres";
    // The phone route counts parts the same way as the modem route.
    QTest::newRow("phone, two parts")
        << telefono << "Airtel" << largo << "Faltan 60 caracteres (2 SMS)";
    QTest::newRow("server, two parts")
        << servidor << "MoviStar" << largo << "Faltan 60 caracteres (2 SMS)";
    QTest::newRow("server, mail recipient")
        << servidor << "Sin Compañia" << largo << "Faltan 60 caracteres";
    // An empty fichero means no modem.ini is written.
    QTest::newRow("no modem") << QByteArray() << "MoviStar" << largo << "Faltan 60 caracteres";
}

void TstPrincipalModem::contador()
{
    QFETCH(QByteArray, fichero);
    QFETCH(QString, compania);
    QFETCH(QString, texto);
    QFETCH(QString, panel);
    if (!fichero.isEmpty())
        test::writeFile(m_dir->filePath(archivo_modem::kFichero), fichero);
    arrancar();
    componer(compania, QStringLiteral("600123456"), texto);
    QCOMPARE(w->panel(1), panel);
}

QTEST_MAIN(TstPrincipalModem)
#include "tst_principalmodem.moc"
