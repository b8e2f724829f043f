/*
 * Drives the single send from start to end. Each test starts a Programa in a fresh temporary
 * directory and points its mail at a local SMTP test server, or at an unused port, and its web
 * form at a local HTTP server. It then fills the main window's fields by object name and clicks
 * Boton2. Results are read from four places: what the servers received, the message boxes a
 * BoxAnswerer records, the texts written to panel 0, which arrancar collects in m_paneles, and
 * mensajes.log in the temporary directory. init and cleanup run around every test, and arrancar
 * must come before componer or enviar, since both go through w.
 */
#include "LoopbackServers.h"
#include "TestSupport.h"

#include "app/Programa.h"
#include "core/RegistroEnvios.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"
#include "shell/TrayIcon.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace pulsara;

// The single send, from the real main window to real servers on 127.0.0.1.
class TstEnvio : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    void init();
    void cleanup();

    void entradaDelRegistro();
    void fechaDelRegistro_data();
    void fechaDelRegistro();
    void porCorreo_data();
    void porCorreo();
    void textosDeEstado();
    void destinatarioRechazado();
    void rechazoTrasLosDatos();
    void remitenteVacio();
    void conexionRechazada();
    void servidorCierra();
    void faltanParametros();
    void servidorNoEncontrado();
    void sobranCaracteres();
    void avisoAirtel_data();
    void avisoAirtel();
    void dosEnviosSeisLineas();
    void segundoEnvioNoMolesta();
    void cierreDuranteElEnvio_data();
    void cierreDuranteElEnvio();
    void web();
    void webLongitud_data();
    void webLongitud();
    void webSinServidor();
    void webDetenido_data();
    void webDetenido();

private:
    // The program with its mail going to the port given, and its web form to the address
    // given (the program's own when empty).
    void arrancar(quint16 puerto, const QUrl &pasarela = QUrl());
    void componer(const QString &compania, const QString &destinatario, const QString &texto);
    // Clicks the send button found by its object name. arrancar enables it first, so the click is
    // not lost on a disabled button.
    void enviar()
    {
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("Boton2")), Qt::LeftButton);
    }
    // The raw bytes of the log, compared byte for byte, since the program writes its lines with CR
    // LF ends.
    QByteArray registro() const { return test::readFile(m_dir->filePath("mensajes.log")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Programa> m_p;
    // Points into m_p, so it is cleared together with m_p in cleanup.
    TVPrincipal *w = nullptr;
    // Every text written to panel 0 since arrancar, in order. Tests clear it when they need to
    // watch one send only.
    QStringList m_paneles;
};

void TstEnvio::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_paneles.clear();
}

void TstEnvio::cleanup()
{
    // The program is destroyed first, and only then the directory it writes in.
    m_p.reset();
    w = nullptr;
    m_dir.reset();
}

void TstEnvio::arrancar(quint16 puerto, const QUrl &pasarela)
{
    OpcionesEnvio opciones = test::opcionesEnvio();
    opciones.puertoCorreo = puerto;
    if (!pasarela.isEmpty())
        opciones.pasarela = pasarela;
    m_p = std::make_unique<Programa>(m_dir->path(), opciones);
    w = &m_p->principal;
    test::prepararCorreo(*m_p, QStringLiteral("127.0.0.1"));
    w->findChild<QToolButton *>(QStringLiteral("Boton2"))->setEnabled(true);
    // Connected before the window shows, so no panel-0 text written from then on is missed. Texts
    // of the other panels are dropped.
    connect(w, &TVPrincipal::panelEscrito, this, [this](int i, const QString &t) {
        if (i == 0)
            m_paneles.append(t);
    });
    m_p->mostrar();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TstEnvio::componer(const QString &compania, const QString &destinatario, const QString &texto)
{
    w->ponerCompania(compania);
    // Called by hand after ponerCompania, so whatever the window derives from the company is in
    // place before the recipient and the text are filled.
    w->ComboChange();
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(destinatario);
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(texto);
}

// The log entry on its own, with a fixed time and locale. A Spanish locale gives a 24-hour time, a
// US one the 12-hour form with its AM/PM mark. Each line of the entry ends in CR LF, and a blank
// line closes it.
void TstEnvio::entradaDelRegistro()
{
    TMensaje m;
    m.setDestinatario(QStringLiteral("600123456@correo.movistar.net"));
    m.setMensaje(QStringLiteral("¿Qué tal?"));
    const QDateTime cuando(QDate(2000, 12, 25), QTime(18, 30, 5));
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    QCOMPARE(registro::formatoHora(es), QStringLiteral("H:mm:ss"));
    const QByteArray esperado = "El dia 25/12/2000 a las 18:30:05 envio el siguiente mensaje a "
                                "600123456@correo.movistar.net:\r\n\xBFQu\xE9 tal?\r\n\r\n";
    QCOMPARE(registro::entrada(m, cuando, es), esperado);
    QCOMPARE(registro::formatoHora(QLocale(QLocale::English, QLocale::UnitedStates)),
             QStringLiteral("h:mm:ss AP"));
}

// The locale's short date, its order and separators kept, with the year in four digits.
void TstEnvio::fechaDelRegistro_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("fecha");
    QTest::addColumn<QString>("esperada");
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    QTest::newRow("Spanish") << es << QDate(2000, 12, 25) << "25/12/2000";
    // 5/1/2026: no leading zeros are added where the Spanish short date has none.
    QTest::newRow("Spanish, early in the year") << es << QDate(2026, 1, 5) << "5/1/2026";
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                << QDate(2000, 12, 25) << "12/25/2000";
    // 07.03.1999: the leading zeros of the German short date stay.
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QDate(1999, 3, 7)
                            << "07.03.1999";
    // A year already in four digits is not lengthened again.
    QTest::newRow("Japanese, four digits already")
        << QLocale(QLocale::Japanese, QLocale::Japan) << QDate(2000, 12, 25) << "2000/12/25";
}

void TstEnvio::fechaDelRegistro()
{
    QFETCH(QLocale, locale);
    QFETCH(QDate, fecha);
    QFETCH(QString, esperada);
    QCOMPARE(locale.toString(fecha, registro::formatoFecha(locale)), esperada);
}

void TstEnvio::porCorreo_data()
{
    QTest::addColumn<QString>("compania");
    QTest::addColumn<QString>("destinatario");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("direccion");
    QTest::addColumn<QString>("cuerpo");
    // The line break is dropped from the body: "Hola\nque tal" arrives as "Holaque tal".
    QTest::newRow("MoviStar") << "MoviStar"
                              << "600123456"
                              << "Hola\nque tal"
                              << "600123456@correo.movistar.net"
                              << "Holaque tal";
    // Airtel's address puts an "a" before the digits. The accented text must still arrive as
    // written over a wire checked to be seven-bit.
    QTest::newRow("Airtel") << "Airtel"
                            << "607654321"
                            << "¿Qué hay?"
                            << "a607654321@airtelmail.es"
                            << "¿Qué hay?";
    // With the line break dropped, the text starts with two dots. The body, as the mail parser
    // reads it back, must keep both dots and the "=" and "%".
    QTest::newRow("a plain address, a text starting with a dot") << "Sin Compañia"
                                                                 << "ana@example.org"
                                                                 << ".\n.con punto = y 100%"
                                                                 << "ana@example.org"
                                                                 << "..con punto = y 100%";
}

void TstEnvio::porCorreo()
{
    QFETCH(QString, compania);
    QFETCH(QString, destinatario);
    QFETCH(QString, texto);
    QFETCH(QString, direccion);
    QFETCH(QString, cuerpo);
    test::SmtpTestServer servidor;
    QVERIFY2(servidor.start(), qPrintable(servidor.errorText()));
    arrancar(servidor.port());
    // Marked as seen, so the Airtel warning tested in avisoAirtel does not come up here and cajas
    // stays empty.
    w->aviso_visto = true;
    componer(compania, destinatario, texto);
    test::BoxAnswerer cajas;
    enviar();
    QVERIFY(cajas.seen.isEmpty());
    QCOMPARE(w->panel(0), QStringLiteral("Mensaje enviado"));

    const auto mensajes = servidor.messages();
    QCOMPARE(mensajes.size(), 1);
    const auto &m = mensajes.front();
    // The greeting and the envelope sender come from the settings test::opcionesEnvio and
    // prepararCorreo put in place.
    QCOMPARE(m.helo, QStringLiteral("pulsara"));
    QCOMPARE(m.mailFrom, QStringLiteral("jose@example.org"));
    QCOMPARE(m.rcptTos, QStringList{direccion});
    QVERIFY(test::isSevenBitWithCrLf(servidor.wire()));
    const QJsonObject correo = test::parseMail(m.raw);
    QVERIFY2(correo.value("defects").toArray().isEmpty(),
             qPrintable(QJsonDocument(correo).toJson()));
    QCOMPARE(correo.value("from_name").toString(), QStringLiteral("José Núñez"));
    QCOMPARE(correo.value("from_address").toString(), QStringLiteral("jose@example.org"));
    QCOMPARE(correo.value("body").toString().trimmed(), cuerpo);

    // The log holds the entry, with the address the mail went to.
    const QList<QByteArray> lineas = registro().split('\n');
    // Splitting on '\n' gives four parts: the header line, the text, the blank line, and the empty
    // part after the last line end.
    QCOMPARE(lineas.size(), 4);
    QVERIFY(lineas[0].startsWith("El dia "));
    QVERIFY(lineas[0].endsWith(" envio el siguiente mensaje a " + direccion.toLatin1() + ":\r"));
    // The log lines are read as Latin-1 and must match the body the mail carried.
    QCOMPARE(QString::fromLatin1(lineas[1]), cuerpo + QLatin1Char('\r'));
    QCOMPARE(lineas[2], QByteArray("\r"));
}

void TstEnvio::textosDeEstado()
{
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    // Typed into the window as a user would.
    QTest::mouseClick(w->findChild<QComboBox *>(QStringLiteral("Combo"))->lineEdit(),
                      Qt::LeftButton);
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->lineEdit()->selectAll();
    QTest::keyClicks(w->findChild<QComboBox *>(QStringLiteral("Combo"))->lineEdit(),
                     QStringLiteral("MoviStar"));
    QTest::mouseClick(w->findChild<LineEdit *>(QStringLiteral("Edit1")), Qt::LeftButton);
    QTest::keyClicks(w->findChild<LineEdit *>(QStringLiteral("Edit1")),
                     QStringLiteral("600000000"));
    QTest::mouseClick(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->viewport(),
                      Qt::LeftButton);
    QTest::keyClicks(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), QStringLiteral("hola"));
    m_paneles.clear();
    QSignalSpy animacion(w->findChild<TrayIcon *>(QStringLiteral("icono")),
                         &TrayIcon::animatedChanged);
    enviar();
    QStringList sinCuentas = m_paneles;
    // The byte counts vary with timing, so they are taken out before the fixed sequence of texts
    // is compared.
    sinCuentas.removeIf([](const QString &t) { return t.contains(QLatin1String(" Bytes de ")); });
    QCOMPARE(sinCuentas, (QStringList{"Conectado", "Enviando Mensaje...", "Terminado",
                                      "Desconectado", "Mensaje enviado"}));
    const QStringList cuentas = m_paneles.filter(QStringLiteral(" Bytes de "));
    QVERIFY(!cuentas.isEmpty());
    const auto ultima =
        QRegularExpression(QStringLiteral("^(\\d+) Bytes de (\\d+)$")).match(cuentas.last());
    QVERIFY(ultima.hasMatch());
    QCOMPARE(ultima.captured(1), ultima.captured(2));
    // The content alone is counted, what follows the header: "hola" and its line end.
    QCOMPARE(ultima.captured(2), QStringLiteral("6"));
    // The count comes between the send's start and its end.
    QVERIFY(m_paneles.indexOf(cuentas.first()) > m_paneles.indexOf("Enviando Mensaje..."));
    QVERIFY(m_paneles.indexOf(cuentas.last()) < m_paneles.indexOf("Terminado"));
    // The tray icon starts animating with the send and stops at its end: exactly two changes, true
    // then false.
    QCOMPARE(animacion.size(), 2);
    QCOMPARE(animacion.at(0).at(0).toBool(), true);
    QCOMPARE(animacion.at(1).at(0).toBool(), false);
    QCOMPARE(servidor.messages().size(), 1);
    QCOMPARE(servidor.messages()[0].rcptTos, QStringList{"600000000@correo.movistar.net"});
    QVERIFY(registro().contains("600000000@correo.movistar.net:\r\nhola\r\n"));
}

void TstEnvio::destinatarioRechazado()
{
    test::SmtpTestServer servidor;
    test::SmtpTestServer::Options o;
    o.refuseRecipients = QStringList{"600111222@correo.movistar.net"};
    QVERIFY(servidor.start(o));
    arrancar(servidor.port());
    componer(QStringLiteral("MoviStar"), QStringLiteral("600111222"), QStringLiteral("hola"));
    test::BoxAnswerer cajas;
    enviar();
    // Two boxes come up. The first is the program's own, without an icon and under the program's
    // title. The second carries the server's reply, which starts with its 550 code.
    QCOMPARE(cajas.seen.size(), 2);
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("Recipiente \"600111222@correo.movistar.net\" no encontrado"));
    QCOMPARE(cajas.seen[0].title, boxes::applicationTitle());
    QCOMPARE(cajas.seen[0].icon, QMessageBox::NoIcon);
    QVERIFY(cajas.seen[1].text.startsWith(QLatin1String("550")));
    QVERIFY(registro().isEmpty());
    QCOMPARE(w->panel(0), QStringLiteral("Mensaje no enviado"));
    // After the refusal the connection is closed, and nothing is logged.
    QVERIFY(!m_p->modulos.conectado());
}

void TstEnvio::rechazoTrasLosDatos()
{
    test::SmtpTestServer servidor;
    test::SmtpTestServer::Options o;
    o.refuseData = true;
    QVERIFY(servidor.start(o));
    arrancar(servidor.port());
    componer(QStringLiteral("Sin Compañia"), QStringLiteral("ana@example.org"),
             QStringLiteral("x"));
    test::BoxAnswerer cajas;
    enviar();
    // Refused after the data: panel 0 shows "Fallo" and never "Terminado", and the single box
    // carries the 554 reply.
    QVERIFY(m_paneles.contains(QStringLiteral("Fallo")));
    QVERIFY(!m_paneles.contains(QStringLiteral("Terminado")));
    QCOMPARE(cajas.seen.size(), 1);
    QVERIFY(cajas.seen[0].text.startsWith(QLatin1String("554")));
    QVERIFY(registro().isEmpty());
    QCOMPARE(w->panel(0), QStringLiteral("Mensaje no enviado"));
}

void TstEnvio::remitenteVacio()
{
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    // With no sender the program says so in two boxes and stops before MAIL FROM, so "Enviando
    // Mensaje..." never shows.
    w->estado().correo_remitente.clear();
    componer(QStringLiteral("Sin Compañia"), QStringLiteral("ana@example.org"),
             QStringLiteral("x"));
    test::BoxAnswerer cajas;
    enviar();
    QCOMPARE(cajas.seen.size(), 2);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("Cabecera Incompleta."));
    QCOMPARE(cajas.seen[1].text, SmtpClient::kNoSender);
    QVERIFY(!m_paneles.contains(QStringLiteral("Enviando Mensaje...")));
    QVERIFY(!servidor.wire().contains("MAIL FROM"));
    QVERIFY(registro().isEmpty());
}

void TstEnvio::conexionRechazada()
{
    // Nothing listens on the port, so the connection is refused. No animation starts, and the log
    // file is never created.
    arrancar(test::unusedPort());
    componer(QStringLiteral("MoviStar"), QStringLiteral("600000000"), QStringLiteral("x"));
    QSignalSpy animacion(w->findChild<TrayIcon *>(QStringLiteral("icono")),
                         &TrayIcon::animatedChanged);
    test::BoxAnswerer cajas;
    enviar();
    QCOMPARE(cajas.seen.size(), 2);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("La conexion ha fallado"));
    QVERIFY(!cajas.seen[1].text.isEmpty());
    QVERIFY(registro().isEmpty());
    QCOMPARE(animacion.size(), 0);
    QVERIFY(!QFileInfo::exists(m_dir->filePath("mensajes.log")));
}

void TstEnvio::servidorCierra()
{
    test::SmtpTestServer servidor;
    test::SmtpTestServer::Options o;
    // The server drops the connection when DATA comes. The tray icon must end back at frame -1 and
    // the connection must read as closed.
    o.dropAt = QStringLiteral("DATA");
    QVERIFY(servidor.start(o));
    arrancar(servidor.port());
    componer(QStringLiteral("MoviStar"), QStringLiteral("600000000"), QStringLiteral("x"));
    test::BoxAnswerer cajas;
    enviar();
    QVERIFY(m_paneles.contains(QStringLiteral("Desconectado")));
    QCOMPARE(cajas.seen.size(), 1);
    QVERIFY(registro().isEmpty());
    QCOMPARE(w->panel(0), QStringLiteral("Mensaje no enviado"));
    QVERIFY(!m_p->modulos.conectado());
    QCOMPARE(w->findChild<TrayIcon *>(QStringLiteral("icono"))->frame(), -1);
}

void TstEnvio::faltanParametros()
{
    arrancar(test::unusedPort());
    w->estado().usuario.clear();
    componer(QStringLiteral("MoviStar"), QStringLiteral("600000000"), QStringLiteral("x"));
    test::BoxSeen caja;
    // The answer is armed before the click that brings up the box.
    test::answerNextBox(w, caja);
    enviar();
    QCOMPARE(caja.text, QStringLiteral("Faltan Parametros"));
    QCOMPARE(caja.title, QStringLiteral("Información del Programa."));
    QCOMPARE(caja.icon, QMessageBox::Information);
}

void TstEnvio::servidorNoEncontrado()
{
    arrancar(test::unusedPort());
    // Names under .invalid are reserved never to resolve, so the lookup fails and a single
    // critical box shows.
    w->estado().servidor = QStringLiteral("servidor.invalid");
    componer(QStringLiteral("MoviStar"), QStringLiteral("600000000"), QStringLiteral("x"));
    test::BoxAnswerer cajas;
    enviar();
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("Servidor no Encontrado"));
    QCOMPARE(cajas.seen[0].title, QStringLiteral("Error de programa."));
    QCOMPARE(cajas.seen[0].icon, QMessageBox::Critical);
}

void TstEnvio::sobranCaracteres()
{
    arrancar(test::unusedPort());
    // 141 characters leave restantes at -1, so the limit for this company is 140, and the check
    // comes before any connection.
    componer(QStringLiteral("AmenaPolis"), QStringLiteral("600000000"), QString(141, 'x'));
    QCOMPARE(w->estado().restantes, -1);
    test::BoxAnswerer cajas;
    enviar();
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("Al mensaje le sobran caracteres"));
    QCOMPARE(cajas.seen[0].title, QStringLiteral("Información del Programa"));
}

void TstEnvio::avisoAirtel_data()
{
    QTest::addColumn<QString>("compania");
    QTest::addColumn<int>("respuesta");
    QTest::addColumn<int>("avisos");
    // Yes keeps the warning for the second send, giving 2 warnings; No shows it once.
    QTest::newRow("Yes: shown again at the next send") << "Airtel" << int(QMessageBox::Yes) << 2;
    QTest::newRow("No: never again") << "Airtel" << int(QMessageBox::No) << 1;
    // The company is matched case by case, so "AIRTEL" gets no warning at all.
    QTest::newRow("AIRTEL in capitals: no warning") << "AIRTEL" << int(QMessageBox::Yes) << 0;
}

void TstEnvio::avisoAirtel()
{
    QFETCH(QString, compania);
    QFETCH(int, respuesta);
    QFETCH(int, avisos);
    // The warning comes before any other check: here the recipient is empty.
    arrancar(test::unusedPort());
    componer(compania, QString(), QStringLiteral("x"));
    test::BoxAnswerer cajas{QMessageBox::StandardButton(respuesta)};
    enviar();
    enviar();
    // The warning's text holds a run of spaces and a lone CR before the question, and it must
    // match exactly.
    const QString texto =
        QStringLiteral("¡AVISO!, Para que los mensajes sean recibidos a los telefonos moviles de "
                       "Airtel, el usuario          debe tener el servicio de AirtelNet y enviar "
                       "los mensajes utilizando dicha cuenta.\r") +
        QString(43, ' ') + QStringLiteral("¿Deseas ver otra vez el aviso?");
    int vistos = 0;
    for (const auto &c : cajas.seen) {
        if (c.text != texto)
            continue;
        ++vistos;
        QCOMPARE(c.title, QStringLiteral("Información del Programa"));
        QCOMPARE(c.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(c.defaultButton, QMessageBox::No);
    }
    QCOMPARE(vistos, avisos);
    // Each send still went on to the empty recipient.
    QCOMPARE(cajas.seen.size() - vistos, 2);
    // aviso_visto is set only when the warning was shown and answered No.
    QCOMPARE(w->aviso_visto, respuesta == QMessageBox::No && avisos > 0);
}

void TstEnvio::dosEnviosSeisLineas()
{
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    // An empty text is still sent and logged.
    componer(QStringLiteral("MoviStar"), QStringLiteral("600000000"), QString());
    enviar();
    componer(QStringLiteral("Sin Compañia"), QStringLiteral("b@example.org"),
             QStringLiteral("dos"));
    enviar();
    QCOMPARE(servidor.messages().size(), 2);
    const QList<QByteArray> lineas = registro().split('\n');
    // Two entries of three lines each, plus the empty part after the last line end: seven parts.
    QCOMPARE(lineas.size(), 7);
    QCOMPARE(lineas[1], QByteArray("\r")); // an empty text gives an empty second line
    QVERIFY(lineas[3].contains("b@example.org:"));
    QCOMPARE(lineas[4], QByteArray("dos\r"));
}

void TstEnvio::segundoEnvioNoMolesta()
{
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    componer(QStringLiteral("MoviStar"), QStringLiteral("600000000"), QStringLiteral("uno"));
    test::BoxAnswerer cajas;
    bool repetido = false;
    // A second click while the first send is under way must be refused with one box, and the first
    // recipient must not be replaced by 699999999. The flag keeps the nested click from running
    // again should sendStart be emitted once more.
    connect(&m_p->modulos.SMTP, &SmtpClient::sendStart, this, [&] {
        if (repetido)
            return;
        repetido = true;
        w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("699999999"));
        enviar();
    });
    enviar();
    QVERIFY(repetido);
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("Ya hay un envío en curso: espera a que termine."));
    QCOMPARE(servidor.messages().size(), 1);
    QCOMPARE(servidor.messages()[0].rcptTos, QStringList{"600000000@correo.movistar.net"});
    QVERIFY(registro().contains("600000000@correo.movistar.net"));
    QCOMPARE(w->panel(0), QStringLiteral("Mensaje enviado"));
}

void TstEnvio::cierreDuranteElEnvio_data()
{
    QTest::addColumn<bool>("salir");
    QTest::newRow("Yes ends the program after the send") << true;
    QTest::newRow("No leaves it running") << false;
}

void TstEnvio::cierreDuranteElEnvio()
{
    QFETCH(bool, salir);
    test::SmtpTestServer servidor;
    // A server slow enough to answer for the close request to come while the send waits.
    test::SmtpTestServer::Options opciones;
    opciones.slowDataMs = 300;
    QVERIFY(servidor.start(opciones));
    arrancar(servidor.port());
    componer(QStringLiteral("MoviStar"), QStringLiteral("600000000"), QStringLiteral("x"));
    test::BoxAnswerer cajas(salir ? QMessageBox::Yes : QMessageBox::No);
    bool pedido = false;
    connect(&m_p->modulos.SMTP, &SmtpClient::sendStart, this, [&] {
        pedido = true;
        // The close is queued, not called inside sendStart, so it comes from the event loop while
        // the send waits on the slow server.
        QTimer::singleShot(0, w, [this] { w->close(); });
    });
    enviar();
    QVERIFY(pedido);
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("Estoy enviando mensajes, ¿De verdad quieres Salir del Programa?"));
    QCOMPARE(cajas.seen[0].title, QStringLiteral("Información del programa"));
    // Yes is the default button of the question.
    QCOMPARE(cajas.seen[0].defaultButton, QMessageBox::Yes);
    // Only Yes marks the program as leaving. The window then hides once the send has ended, hence
    // the retrying check.
    QCOMPARE(w->estado().saliendo, salir);
    // The send ran to its end either way.
    QCOMPARE(servidor.messages().size(), 1);
    QVERIFY(!registro().isEmpty());
    if (salir)
        QTRY_VERIFY(!w->isVisible());
    else
        QVERIFY(w->isVisible());
}

void TstEnvio::web()
{
    test::HttpTestServer pasarela;
    QVERIFY2(pasarela.start(500, "error"), qPrintable(pasarela.errorText()));
    arrancar(test::unusedPort(),
             QUrl(QStringLiteral("http://127.0.0.1:%1/sms-cgi/sendsms.pl").arg(pasarela.port())));
    // The company in lower case still takes the web route. The Airtel warning, by contrast, needs
    // the company's exact case.
    componer(QStringLiteral("amenapolis"), QStringLiteral("650123456"),
             QStringLiteral("Hola & adiós\n1+1=2 100%"));
    test::BoxAnswerer cajas;
    enviar();
    // Any answer of the gateway counts as sent.
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("Mensaje Enviado Correctamente"));
    const auto peticiones = pasarela.requests();
    QCOMPARE(peticiones.size(), 1);
    QCOMPARE(peticiones[0].method, QByteArray("POST"));
    QCOMPARE(peticiones[0].path, QByteArray("/sms-cgi/sendsms.pl"));
    QCOMPARE(peticiones[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The form is URL-encoded: spaces as "+", the reserved "&", "+", "=" and "%" escaped, and the
    // line break sent as CR LF.
    QCOMPARE(peticiones[0].body,
             QByteArray("number=650123456&msg=Hola+%26+adi%F3s%0D%0A1%2B1%3D2+100%25"));
    // A web send writes no log and puts no "Mensaje enviado" in panel 0. Its result is told in a
    // box only.
    QVERIFY(!QFileInfo::exists(m_dir->filePath("mensajes.log")));
    QVERIFY(m_paneles.isEmpty() || !m_paneles.contains(QStringLiteral("Mensaje enviado")));
    // The built-in gateway address has no port other than HTTP's 80, and it has the same path the
    // tests serve.
    QCOMPARE(OpcionesEnvio::kPasarelaWeb.port(80), 80);
    QCOMPARE(OpcionesEnvio::kPasarelaWeb.path(), QStringLiteral("/sms-cgi/sendsms.pl"));
}

void TstEnvio::webLongitud_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("enviado");
    // Only exactly nine characters are posted. Eight or ten bring the box asking for the number,
    // and no request reaches the gateway.
    QTest::newRow("8 characters refused") << "65012345" << false;
    QTest::newRow("9 characters posted") << "650123456" << true;
    QTest::newRow("10 characters refused") << "6501234567" << false;
}

void TstEnvio::webLongitud()
{
    QFETCH(QString, numero);
    QFETCH(bool, enviado);
    test::HttpTestServer pasarela;
    QVERIFY(pasarela.start());
    arrancar(test::unusedPort(),
             QUrl(QStringLiteral("http://127.0.0.1:%1/sms-cgi/sendsms.pl").arg(pasarela.port())));
    componer(QStringLiteral("AmenaPolis"), numero, QStringLiteral("x"));
    test::BoxAnswerer cajas;
    enviar();
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text,
             enviado ? QStringLiteral("Mensaje Enviado Correctamente")
                     : QStringLiteral("Debes de introducir el numero de telefono del movil"));
    QCOMPARE(pasarela.requests().size(), enviado ? 1 : 0);
}

void TstEnvio::webSinServidor()
{
    // Nothing listens at the gateway's port, so the post fails and one box says so.
    arrancar(
        test::unusedPort(),
        QUrl(QStringLiteral("http://127.0.0.1:%1/sms-cgi/sendsms.pl").arg(test::unusedPort())));
    componer(QStringLiteral("AmenaPolis"), QStringLiteral("650123456"), QStringLiteral("x"));
    test::BoxAnswerer cajas;
    enviar();
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("No puedo enviar el mensaje"));
}

void TstEnvio::webDetenido_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("the Mensaje menu") << QStringLiteral("MDetener");
    QTest::newRow("Esc in the window") << QStringLiteral("Esc");
    // A web post holds no mail connection, so the close asks nothing and goes straight on.
    QTest::newRow("a quit, asked nothing: no connection is open") << QStringLiteral("salir");
}

// A gateway that takes the form and never answers: the stop ends the post at once, without
// the failure notice, and a quit ends the program.
void TstEnvio::webDetenido()
{
    QFETCH(QString, como);
    test::ScriptedServer pasarela;
    QVERIFY2(pasarela.start({}), qPrintable(pasarela.errorText()));
    arrancar(test::unusedPort(),
             QUrl(QStringLiteral("http://127.0.0.1:%1/sms-cgi/sendsms.pl").arg(pasarela.port())));
    // The window is made active so the Esc key reaches it.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    componer(QStringLiteral("AmenaPolis"), QStringLiteral("650123456"), QStringLiteral("hola"));
    auto *detener = w->findChild<QAction *>(QStringLiteral("MDetener"));
    test::BoxAnswerer cajas;
    bool activa = false;
    // Acts once the gateway has received the form body, so the stop comes while the post waits for
    // an answer. The state of MDetener is taken at that moment.
    test::whenTrue(
        w, [&] { return pasarela.wire().contains("msg=hola"); },
        [&] {
            activa = detener->isEnabled();
            if (como == QLatin1String("Esc"))
                QTest::keyClick(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), Qt::Key_Escape);
            else if (como == QLatin1String("salir"))
                w->close();
            else
                detener->trigger();
        });
    enviar();
    // The stop action is on while the post is out and off after it. There is a single session, so
    // nothing was posted again.
    QVERIFY(activa);
    QVERIFY(cajas.seen.isEmpty());
    QCOMPARE(pasarela.sessionCount(), 1);
    QVERIFY(!detener->isEnabled());
    if (como == QLatin1String("salir"))
        QTRY_VERIFY(!w->isVisible());
    else
        QCOMPARE(w->panel(0), QStringLiteral("Envío detenido: mensaje no enviado"));
}

QTEST_MAIN(TstEnvio)
#include "tst_envio.moc"
