/*
 * Runs the real main window in a fresh temporary folder, stores messages through its controls, and
 * sends the store as one batch to a loopback SMTP test server. Each test first adjusts m_opciones
 * or the folder's files, then calls arrancar, which builds and shows the program and records every
 * panel text it writes. The test then clicks or triggers commands and checks the store file, the
 * send log, the panels, the message boxes and which commands are enabled. Each check follows the
 * send click directly, so the batch has run to its end by the time that click returns.
 */
#include "LoopbackServers.h"
#include "TestSupport.h"

#include "app/Programa.h"
#include "platform/TextEdits.h"
#include "platform/Timing.h"
#include "shell/TrayIcon.h"
#include "store/Almacen.h"
#include "platform/MessageBoxes.h"
#include "store/Lote.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace pulsara;

// Storing from the real main window and sending the store in one batch to a real SMTP
// server on 127.0.0.1.
class TstLote : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    // Each test gets its own folder and default send options, so one test's changes never reach
    // the next.
    void init();
    void cleanup();

    void almacenar();
    void almacenarSinDestinatario();
    void loteCompleto();
    void conexionCaeEnElSegundo();
    void destinatarioRechazadoEnMedio();
    void almacenVacio();
    void sinAlmacen();
    void faltanParametros();
    void salirDuranteElLote();
    void detenerServidorCallado_data();
    void detenerServidorCallado();
    void salirConServidorCallado();
    void conexionCaeEntreMensajes();
    void salirDuranteUnaPausa_data();
    void salirDuranteUnaPausa();
    void ordenesDuranteElLote();
    void ventanaDuranteUnaPausa();
    void pausasReales();
    void registroQueNoSePuedeEscribir();
    void arranqueQuitaLoYaEnviado();
    void almacenDanadoNoEnviaNada();

private:
    // Builds the program from m_opciones with this port. Call it only after the test has set the
    // options and written any files, because start-up reads them.
    void arrancar(quint16 puerto);
    // Stores messages to the given addresses, texts "m1", "m2"... through the window.
    void almacenar(const QStringList &direcciones);
    // Boton3 is the toolbar's "send the store" button.
    void enviarAlmacenados()
    {
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("Boton3")), Qt::LeftButton);
    }
    QString ruta() const { return m_dir->filePath(almacen::kFichero); }
    // The whole send log as bytes, read from the folder.
    QByteArray registro() const { return test::readFile(m_dir->filePath("mensajes.log")); }
    // The texts of the store, in order.
    QStringList almacen() const;
    // Texts taken from the send log, in the order they were logged.
    QStringList registrados() const;
    // True only when all three ways to send the store are enabled: the toolbar button, the Mensaje
    // menu item MEMA and the tray item EMA. ordenesInactivas is not its negation: with mixed
    // states, both are false.
    bool ordenesActivas() const
    {
        return w->findChild<QToolButton *>(QStringLiteral("Boton3"))->isEnabled() &&
               w->findChild<QAction *>(QStringLiteral("MEMA"))->isEnabled() &&
               w->findChild<QAction *>(QStringLiteral("EMA"))->isEnabled();
    }
    bool ordenesInactivas() const
    {
        return !w->findChild<QToolButton *>(QStringLiteral("Boton3"))->isEnabled() &&
               !w->findChild<QAction *>(QStringLiteral("MEMA"))->isEnabled() &&
               !w->findChild<QAction *>(QStringLiteral("EMA"))->isEnabled();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Programa> m_p;
    // Points into m_p, so cleanup clears it together with m_p.
    TVPrincipal *w = nullptr;
    // Every text written to panel 0 and panel 1, in order. Repeats are kept, and so is the empty
    // string that clears a panel.
    QStringList m_panel0;
    QStringList m_panel1;
    // What the next arrancar() builds the program with.
    OpcionesEnvio m_opciones;
};

void TstLote::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Reset here because some tests change the options before arrancar, such as pausasReales and
    // servidorCallado.
    m_opciones = test::opcionesEnvio();
    m_panel0.clear();
    m_panel1.clear();
}

void TstLote::cleanup()
{
    // The program goes first, so it no longer exists when its folder is deleted.
    m_p.reset();
    w = nullptr;
    m_dir.reset();
}

void TstLote::arrancar(quint16 puerto)
{
    // A copy, so m_opciones keeps what the test set for any later arrancar.
    OpcionesEnvio opciones = m_opciones;
    opciones.puertoCorreo = puerto;
    m_p = std::make_unique<Programa>(m_dir->path(), opciones);
    w = &m_p->principal;
    test::prepararCorreo(*m_p, QStringLiteral("127.0.0.1"));
    w->aviso_visto = true;
    // Index 0 goes to m_panel0, and any other index goes to m_panel1.
    connect(w, &TVPrincipal::panelEscrito, this,
            [this](int i, const QString &t) { (i == 0 ? m_panel0 : m_panel1).append(t); });
    m_p->mostrar();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TstLote::almacenar(const QStringList &direcciones)
{
    w->ponerCompania(QStringLiteral("Sin Compañia"));
    w->ComboChange();
    for (const QString &d : direcciones) {
        w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(d);
        // The number comes from the store file, so the first message is "m1" and a store with
        // entries carries on. Each click writes the file before the next iteration reads it.
        w->findChild<MemoEdit *>(QStringLiteral("Memo1"))
            ->setPlainText(QStringLiteral("m%1").arg(almacen().size() + 1));
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Almacenar")), Qt::LeftButton);
    }
}

QStringList TstLote::almacen() const
{
    QStringList textos;
    for (const TMensaje &m : test::mensajesAlmacenados(test::readFile(ruta())))
        textos.append(m.mensaje);
    return textos;
}

QStringList TstLote::registrados() const
{
    // The second line of each three-line entry is the text.
    QStringList textos;
    // Each entry is a header line, the text line and an empty line, each ending "\r\n".
    // "H\r\nm1\r\n\r\nH\r\nm2\r\n\r\n" splits into "H\r", "m1\r", "\r", "H\r", "m2\r", "\r", "".
    // Index 1 gives "m1\r", index 4 gives "m2\r", and index 7 is past the end. chopped(1) then
    // removes the '\r'.
    const QList<QByteArray> lineas = registro().split('\n');
    for (int i = 1; i < lineas.size(); i += 3)
        textos.append(QString::fromLatin1(lineas[i]).chopped(1));
    return textos;
}

void TstLote::almacenar()
{
    // Storing opens no connection, so a port with nothing listening on it will do.
    arrancar(test::unusedPort());
    w->ponerCompania(QStringLiteral("MoviStar"));
    w->ComboChange();
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("600123456"));
    // The newline does not survive storing: the record holds "holaque tal".
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))
        ->setPlainText(QStringLiteral("hola\nque tal"));
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Almacenar")), Qt::LeftButton);
    QCOMPARE(w->almacenados, 1);
    QCOMPARE(w->panel(0), QStringLiteral("Tienes 1 mensaje(s) almacenado(s)."));
    QVERIFY(ordenesActivas());
    // The text is cleared, while the address and company stay for the next message.
    QCOMPARE(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->toPlainText(), QString());
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(),
             QStringLiteral("600123456"));
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->currentText(),
             QStringLiteral("MoviStar"));
    const auto lista = test::mensajesAlmacenados(test::readFile(ruta()));
    QCOMPARE(lista.size(), size_t(1));
    // For MoviStar, the typed number has the company's mail domain appended.
    QCOMPARE(lista[0].destinatario, QStringLiteral("600123456@correo.movistar.net"));
    QCOMPARE(lista[0].mensaje, QStringLiteral("holaque tal"));

    // The menu item does the same; three stored say so.
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("dos"));
    w->findChild<QAction *>(QStringLiteral("MAM"))->trigger();
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("tres"));
    w->findChild<QAction *>(QStringLiteral("MAM"))->trigger();
    QCOMPARE(w->panel(0), QStringLiteral("Tienes 3 mensaje(s) almacenado(s)."));
    // Three records of 212 bytes each give 636.
    QCOMPARE(QFileInfo(ruta()).size(), 636);
    QCOMPARE(almacen(), (QStringList{"holaque tal", "dos", "tres"}));
}

void TstLote::almacenarSinDestinatario()
{
    arrancar(test::unusedPort());
    w->ponerCompania(QStringLiteral("Sin Compañia"));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("texto"));
    test::BoxSeen caja;
    // Answers the next box and keeps its text, title and icon in caja.
    test::answerNextBox(w, caja);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Almacenar")), Qt::LeftButton);
    QCOMPARE(caja.text, QStringLiteral("No hay destinatario"));
    QCOMPARE(w->almacenados, 0);
    // Nothing is stored and no file is made, and the typed text stays for the user to fix.
    QVERIFY(!QFileInfo::exists(ruta()));
    QCOMPARE(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->toPlainText(),
             QStringLiteral("texto"));
}

void TstLote::loteCompleto()
{
    test::SmtpTestServer servidor;
    QVERIFY2(servidor.start(), qPrintable(servidor.errorText()));
    arrancar(servidor.port());
    almacenar({"a@example.org", "b@example.org", "c@example.org"});
    // Drops the "Enviado" texts that storing may have left, so the list holds only the batch's
    // writes.
    m_panel1.clear();
    QSignalSpy animacion(w->findChild<TrayIcon *>(QStringLiteral("icono")),
                         &TrayIcon::animatedChanged);
    // Answers and records every box shown while it exists; an empty list means the batch raised no
    // box.
    test::BoxAnswerer cajas;
    enviarAlmacenados();
    QVERIFY(cajas.seen.isEmpty());
    // The trailing empty string is the panel being cleared after "Mensajes Enviados".
    QCOMPARE(m_panel1, (QStringList{"Enviado 1 de 3", "Enviado 2 de 3", "Enviado 3 de 3",
                                    "Mensajes Enviados", ""}));
    const auto mensajes = servidor.messages();
    QCOMPARE(mensajes.size(), 3);
    // All three messages go in a single SMTP session.
    QCOMPARE(servidor.sessionCount(), 1);
    QCOMPARE(mensajes[1].rcptTos, QStringList{"b@example.org"});
    QCOMPARE(registrados(), (QStringList{"m1", "m2", "m3"}));
    QVERIFY(registro().contains("c@example.org:\r\nm3\r\n"));
    // With everything sent, the store file is removed and the send commands turn off.
    QVERIFY(!QFileInfo::exists(ruta()));
    QCOMPARE(w->almacenados, 0);
    QVERIFY(ordenesInactivas());
    QVERIFY(!m_p->modulos.conectado());
    // Two changes of the tray's animation over the batch.
    QCOMPARE(animacion.size(), 2);
    QVERIFY(m_p->modulos.Timer.isActive());
}

void TstLote::conexionCaeEnElSegundo()
{
    test::SmtpTestServer servidor;
    test::SmtpTestServer::Options o;
    // The server drops the connection at the end of the data of its second message.
    o.dropAt = QStringLiteral("DOT");
    o.faultNth = 2;
    QVERIFY(servidor.start(o));
    arrancar(servidor.port());
    almacenar({"a@x.org", "b@x.org", "c@x.org", "d@x.org", "e@x.org"});
    m_panel1.clear();
    test::BoxAnswerer cajas;
    enviarAlmacenados();
    // One notice, in Spanish, once the batch is over: how many stayed, and that the one in
    // flight may have arrived. Only the message the server took counts as sent.
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("Se ha cortado la conexión con el servidor de correo. Mensajes no "
                            "enviados: 4. El mensaje que se estaba enviando puede haber "
                            "llegado; sigue almacenado y se enviará otra vez en el próximo "
                            "envío."));
    // The second write repeats "1 de 5": the count goes up only when the server takes a message.
    QCOMPARE(m_panel1, (QStringList{"Enviado 1 de 5", "Enviado 1 de 5"}));
    // The message in flight stays stored, along with the three never tried.
    QCOMPARE(almacen(), (QStringList{"m2", "m3", "m4", "m5"}));
    QCOMPARE(w->almacenados, 4);
    QCOMPARE(registrados(), QStringList{"m1"});
    QVERIFY(ordenesActivas());
    QVERIFY(!QFileInfo::exists(m_dir->filePath(almacen::kTemporal)));
    QCOMPARE(w->findChild<TrayIcon *>(QStringLiteral("icono"))->frame(), -1);
    QVERIFY(m_p->modulos.Timer.isActive());
    // A later batch sends what was left.
    test::SmtpTestServer otro;
    QVERIFY(otro.start());
    // Named in "servidor.ini", as a user would.
    test::writeFile(m_dir->filePath(QStringLiteral("servidor.ini")),
                    QStringLiteral("[servidor]\npuerto=%1\n").arg(otro.port()).toLatin1());
    enviarAlmacenados();
    QCOMPARE(otro.messages().size(), 4);
    QCOMPARE(registrados(), (QStringList{"m1", "m2", "m3", "m4", "m5"}));
    QVERIFY(!QFileInfo::exists(ruta()));
}

void TstLote::destinatarioRechazadoEnMedio()
{
    test::SmtpTestServer servidor;
    test::SmtpTestServer::Options o;
    o.refuseRecipients = QStringList{"b@x.org"};
    QVERIFY(servidor.start(o));
    arrancar(servidor.port());
    almacenar({"a@x.org", "b@x.org", "c@x.org"});
    m_panel1.clear();
    test::BoxAnswerer cajas;
    enviarAlmacenados();
    // Only the presence of a box is checked here, not its text.
    QVERIFY(!cajas.seen.isEmpty());
    QCOMPARE(servidor.messages().size(), 2);
    QCOMPARE(servidor.sessionCount(), 1);
    QCOMPARE(registrados(), (QStringList{"m1", "m3"}));
    QCOMPARE(m_panel1, (QStringList{"Enviado 1 de 3", "Enviado 1 de 3", "Enviado 2 de 3",
                                    "Mensajes no enviados: 1", ""}));
    QCOMPARE(almacen(), QStringList{"m2"});
    QCOMPARE(w->almacenados, 1);
    QVERIFY(ordenesActivas());
}

void TstLote::almacenVacio()
{
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    // An empty store file, as opposed to none at all (see sinAlmacen).
    test::writeFile(ruta(), QByteArray());
    arrancar(servidor.port());
    // Zero messages, yet the commands are on because the file exists.
    QCOMPARE(w->almacenados, 0);
    QVERIFY(ordenesActivas());
    m_panel1.clear();
    enviarAlmacenados();
    // A connection is still made and closed, nothing is sent, and the empty file goes.
    QCOMPARE(servidor.sessionCount(), 1);
    QCOMPARE(servidor.messages().size(), 0);
    QCOMPARE(m_panel1, (QStringList{"Mensajes Enviados", ""}));
    QVERIFY(!QFileInfo::exists(ruta()));
    QVERIFY(ordenesInactivas());
}

void TstLote::sinAlmacen()
{
    arrancar(test::unusedPort());
    // The tray's command stays on after the window deleted the last message.
    w->findChild<QAction *>(QStringLiteral("EMA"))->setEnabled(true);
    test::BoxSeen caja;
    test::answerNextBox(w, caja);
    w->findChild<QAction *>(QStringLiteral("EMA"))->trigger();
    QCOMPARE(caja.text, QStringLiteral("No hay mensajes almacenados"));
    QCOMPARE(caja.title, QStringLiteral("Información del Programa."));
    QCOMPARE(caja.icon, QMessageBox::Information);
    QVERIFY(!m_p->modulos.Timer.isActive()); // not touched

    test::BoxSeen otra;
    test::answerNextBox(w, otra);
    // The stored-messages window gives its own wording for the same lack of a store.
    w->findChild<QAction *>(QStringLiteral("MEdicion"))->trigger();
    QCOMPARE(otra.text, QStringLiteral("No tienes mensajes almacenados"));
    QCOMPARE(otra.title, QStringLiteral("Información del Programa."));
}

void TstLote::faltanParametros()
{
    arrancar(test::unusedPort());
    almacenar({"a@x.org", "b@x.org"});
    const QByteArray antes = test::readFile(ruta());
    // Clearing the server name leaves a parameter missing, so the batch stops before sending
    // anything.
    w->estado().servidor.clear();
    test::BoxAnswerer cajas;
    w->findChild<QAction *>(QStringLiteral("MEMA"))->trigger();
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("Faltan Parametros"));
    QCOMPARE(test::readFile(ruta()), antes);
    QCOMPARE(w->almacenados, 2);
    QVERIFY(m_p->modulos.Timer.isActive());
    QVERIFY(ordenesActivas());
}

void TstLote::salirDuranteElLote()
{
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    almacenar({"a@x.org", "b@x.org", "c@x.org", "d@x.org"});
    // Answers Yes to the quit question.
    test::BoxAnswerer cajas(QMessageBox::Yes);
    int envios = 0;
    connect(&m_p->modulos.SMTP, &SmtpClient::sendStart, this, [&] {
        // Queued from the second message's start, so the close comes from the event loop and not
        // from inside the signal.
        if (++envios == 2)
            QTimer::singleShot(0, w, [this] { w->close(); });
    });
    enviarAlmacenados();
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("Estoy enviando mensajes, ¿De verdad quieres Salir del Programa?"));
    QVERIFY(w->estado().saliendo);
    // The message in hand went; the rest stay for the next run.
    QCOMPARE(servidor.messages().size(), 2);
    QCOMPARE(registrados(), (QStringList{"m1", "m2"}));
    // The second message goes before the quit takes effect; m3 and m4 stay for the next run.
    QCOMPARE(almacen(), (QStringList{"m3", "m4"}));
    QTRY_VERIFY(!w->isVisible());
    QCOMPARE(almacen::contar(ruta()), 2);
}

// A server that takes the data and never answers, named in "servidor.ini": the reply
// time-out is ten minutes, so only the stop ends the wait.
namespace
{
void servidorCallado(test::SmtpTestServer &servidor, OpcionesEnvio &opciones,
                     const QTemporaryDir &dir)
{
    test::SmtpTestServer::Options o;
    // The server holds back its reply to the data for ten minutes. replyMs is set just as long, so
    // the client's own time-out does not end the wait first.
    o.slowDataMs = 600000;
    QVERIFY(servidor.start(o));
    // This writes to the options passed in, so it must run before arrancar, which copies
    // m_opciones.
    opciones.plazosCorreo.replyMs = 600000;
    // arrancar is then given an unused port, so only this file points the batch at the silent
    // server.
    test::writeFile(dir.filePath(QStringLiteral("servidor.ini")),
                    QStringLiteral("[servidor]\npuerto=%1\n").arg(servidor.port()).toLatin1());
}
} // namespace

void TstLote::detenerServidorCallado_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("Esc in the window") << QStringLiteral("Esc");
    QTest::newRow("the Mensaje menu") << QStringLiteral("MDetener");
    QTest::newRow("the tray menu") << QStringLiteral("EDetener");
}

void TstLote::detenerServidorCallado()
{
    QFETCH(QString, como);
    test::SmtpTestServer servidor;
    servidorCallado(servidor, m_opciones, *m_dir);
    arrancar(test::unusedPort());
    almacenar({"a@x.org", "b@x.org", "c@x.org"});
    // The window must be active for the Esc key sent to Memo1 to reach the stop handling.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *menu = w->findChild<QAction *>(QStringLiteral("MDetener"));
    auto *bandeja = w->findChild<QAction *>(QStringLiteral("EDetener"));
    QCOMPARE(menu->text(), QStringLiteral("Detener el envío"));
    // Outside a batch, both stop commands are off.
    QVERIFY(!menu->isEnabled());
    QVERIFY(!bandeja->isEnabled());
    test::BoxAnswerer cajas;
    bool activas = false;
    connect(&m_p->modulos.SMTP, &SmtpClient::sendStart, this, [&] {
        // Records whether both stop commands are on once a message has started. The stop itself is
        // queued 50 ms later, while the server is still silent.
        activas = menu->isEnabled() && bandeja->isEnabled();
        QTimer::singleShot(50, w, [&] {
            if (como == QLatin1String("Esc"))
                QTest::keyClick(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), Qt::Key_Escape);
            else
                w->findChild<QAction *>(como)->trigger();
        });
    });
    enviarAlmacenados();
    QVERIFY(activas);
    QVERIFY(!m_p->modulos.conectado());
    QCOMPARE(cajas.seen.size(), 1);
    // All three are counted as not sent, the one in flight included, and the store keeps them.
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("Has detenido el envío de los mensajes almacenados. Mensajes no "
                            "enviados: 3. El mensaje que se estaba enviando puede haber "
                            "llegado; sigue almacenado y se enviará otra vez en el próximo "
                            "envío."));
    QCOMPARE(w->panel(0), QStringLiteral("Envío detenido"));
    QCOMPARE(almacen(), (QStringList{"m1", "m2", "m3"}));
    QCOMPARE(w->almacenados, 3);
    // Nothing was counted as sent, so the log is empty.
    QVERIFY(registro().isEmpty());
    QVERIFY(!menu->isEnabled());
    QVERIFY(!bandeja->isEnabled());
    QVERIFY(ordenesActivas());
    QVERIFY(m_p->modulos.Timer.isActive());
}

// A quit confirmed while the server says nothing ends the connection without waiting for its
// reply, and every message not sent stays stored.
void TstLote::salirConServidorCallado()
{
    test::SmtpTestServer servidor;
    servidorCallado(servidor, m_opciones, *m_dir);
    arrancar(test::unusedPort());
    almacenar({"a@x.org", "b@x.org"});
    test::BoxAnswerer cajas(QMessageBox::Yes);
    // The close is queued as soon as the first message starts, while the server is still silent.
    connect(&m_p->modulos.SMTP, &SmtpClient::sendStart, this,
            [this] { QTimer::singleShot(0, w, [this] { w->close(); }); });
    enviarAlmacenados();
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("Estoy enviando mensajes, ¿De verdad quieres Salir del Programa?"));
    // The connection is closed without waiting for the ten-minute reply.
    QVERIFY(!m_p->modulos.conectado());
    QTRY_VERIFY(!w->isVisible());
    QCOMPARE(almacen(), (QStringList{"m1", "m2"}));
    QCOMPARE(almacen::contar(ruta()), 2);
}

// The server goes between two messages: the first counts as sent, nothing was in flight.
void TstLote::conexionCaeEntreMensajes()
{
    test::SmtpTestServer servidor;
    test::SmtpTestServer::Options o;
    // The drop comes at the second MAIL command, before the second message's data, so only m1
    // counts as sent.
    o.dropAt = QStringLiteral("MAIL");
    o.faultNth = 2;
    QVERIFY(servidor.start(o));
    arrancar(servidor.port());
    almacenar({"a@x.org", "b@x.org", "c@x.org"});
    m_panel1.clear();
    test::BoxAnswerer cajas;
    enviarAlmacenados();
    QCOMPARE(cajas.seen.size(), 1);
    // Only the start of the text is checked: the count of two not sent.
    QVERIFY2(cajas.seen[0].text.startsWith(
                 QStringLiteral("Se ha cortado la conexión con el servidor de correo. Mensajes "
                                "no enviados: 2.")),
             qPrintable(cajas.seen[0].text));
    QCOMPARE(m_panel1.last(), QStringLiteral("Enviado 1 de 3"));
    QCOMPARE(almacen(), (QStringList{"m2", "m3"}));
    QCOMPARE(registrados(), QStringList{"m1"});
}

void TstLote::salirDuranteUnaPausa_data()
{
    QTest::addColumn<bool>("alFinal");
    QTest::newRow("the wait after the first message: asked, the rest kept") << false;
    QTest::newRow("the wait at the end: closed once the batch is over") << true;
}

void TstLote::salirDuranteUnaPausa()
{
    QFETCH(bool, alFinal);
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    almacenar({"a@x.org", "b@x.org", "c@x.org"});
    test::BoxAnswerer cajas(QMessageBox::Yes);
    bool pedido = false;
    // pedido makes only the first emission queue a close; later emissions do nothing.
    auto cerrar = [&] {
        if (pedido)
            return;
        pedido = true;
        // Comes in the next turn of the event loop: the pause's own.
        QTimer::singleShot(0, w, [this] { w->close(); });
    };
    // disconnected marks the end of the batch, and success the first message the server took.
    if (alFinal)
        connect(&m_p->modulos.SMTP, &SmtpClient::disconnected, this, cerrar);
    else
        connect(&m_p->modulos.SMTP, &SmtpClient::success, this, cerrar);
    enviarAlmacenados();
    QVERIFY(pedido);
    QTRY_VERIFY(!w->isVisible());
    if (alFinal) {
        // No connection open any more: nothing to ask.
        QVERIFY(cajas.seen.isEmpty());
        QCOMPARE(servidor.messages().size(), 3);
        QVERIFY(!QFileInfo::exists(ruta()));
        QCOMPARE(w->panel(1), QString());
    } else {
        // The quit question is answered Yes; m2 and m3 stay stored for the next run.
        QCOMPARE(cajas.seen.size(), 1);
        QCOMPARE(servidor.messages().size(), 1);
        QCOMPARE(registrados(), QStringList{"m1"});
        QCOMPARE(almacen(), (QStringList{"m2", "m3"}));
        QCOMPARE(w->panel(1), QStringLiteral("Enviado 1 de 3"));
    }
}

void TstLote::ordenesDuranteElLote()
{
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    almacenar({"a@x.org", "b@x.org"});
    // Enabled by hand, so the click reaches the single-send handler during the batch.
    w->findChild<QToolButton *>(QStringLiteral("Boton2"))->setEnabled(true);
    test::BoxAnswerer cajas;
    bool hecho = false;
    // Runs once, at the first message's start.
    connect(&m_p->modulos.SMTP, &SmtpClient::sendStart, this, [&] {
        if (hecho)
            return;
        hecho = true;
        // A single send, a second batch and the stored-messages window are refused...
        w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("z@x.org"));
        w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("nuevo"));
        QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("Boton2")), Qt::LeftButton);
        w->findChild<QAction *>(QStringLiteral("MEMA"))->trigger();
        w->findChild<QAction *>(QStringLiteral("MEdicion"))->trigger();
        // ... storing is not, and the batch sends the new message too.
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Almacenar")), Qt::LeftButton);
    });
    enviarAlmacenados();
    QVERIFY(hecho);
    // The three refused commands each show the same box.
    QCOMPARE(cajas.seen.size(), 3);
    for (const auto &c : cajas.seen)
        QCOMPARE(c.text, QStringLiteral("Ya hay un envío en curso: espera a que termine."));
    // Filtered because panel 1 also receives other texts during the batch. The totals read "de 3"
    // because the message stored during the batch joined it.
    QCOMPARE(m_panel1.filter(QRegularExpression(QStringLiteral("^Enviado "))),
             (QStringList{"Enviado 1 de 3", "Enviado 2 de 3", "Enviado 3 de 3"}));
    // The log holds each message once, the first one included, whatever storing did to
    // the message in hand meanwhile.
    QCOMPARE(registrados(), (QStringList{"m1", "m2", "nuevo"}));
    QCOMPARE(servidor.messages().size(), 3);
    // The third message sent is the one stored during the batch, to the address typed then.
    QCOMPARE(servidor.messages()[2].rcptTos, QStringList{"z@x.org"});
    QVERIFY(!QFileInfo::exists(ruta()));
    QCOMPARE(w->almacenados, 0);
}

void TstLote::ventanaDuranteUnaPausa()
{
    // The phone book window opened and closed during the wait after a message: made and
    // released inside the pause, after which the batch goes on.
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    almacenar({"a@x.org", "b@x.org"});
    bool abierta = false;
    bool pedida = false;
    connect(&m_p->modulos.SMTP, &SmtpClient::success, this, [&] {
        if (pedida)
            return;
        pedida = true;
        // Queued from the first success, so the click happens during the pause that follows it.
        QTimer::singleShot(0, w, [&] {
            // Records whether the modal opened is VLista, then closes it so the batch can go on.
            test::onNextModal(w, [&](QWidget *modal) {
                abierta = modal->objectName() == QLatin1String("VLista");
                modal->close();
            });
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("lista")), Qt::LeftButton);
        });
    });
    enviarAlmacenados();
    QVERIFY(abierta);
    QCOMPARE(servidor.messages().size(), 2);
    QCOMPARE(registrados(), (QStringList{"m1", "m2"}));
    QVERIFY(!QFileInfo::exists(ruta()));
    QVERIFY(w->isVisible());
}

void TstLote::pausasReales()
{
    // The pauses at their real lengths, and the window answering while they run.
    m_opciones.tiempos = timing::Scale(1.0);
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    // Stopped so that its ticks play no part in the timing measured below.
    m_p->modulos.Timer.stop();
    almacenar({"a@x.org"});
    m_panel1.clear();
    auto *panel0 = w->findChild<QStatusBar *>(QStringLiteral("StatusBar"))
                       ->findChild<QLabel *>(QStringLiteral("Panel0"));
    QVERIFY(panel0);
    // "Conectado" is drawn during the pause after connecting.
    int pintadoConectado = 0;
    // Counts paint events of Panel0 while it shows "Conectado", which proves the label was redrawn
    // during the pause.
    struct Filtro : QObject {
        QLabel *panel;
        int *cuenta;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (o == panel && e->type() == QEvent::Paint && panel->text() == "Conectado")
                ++*cuenta;
            return false;
        }
    } filtro;
    filtro.panel = panel0;
    filtro.cuenta = &pintadoConectado;
    panel0->installEventFilter(&filtro);
    int latidos = 0;
    // Ticks every 100 ms. They only count if the event loop runs during the pauses.
    QTimer latido;
    latido.setInterval(100);
    connect(&latido, &QTimer::timeout, this, [&] { ++latidos; });
    latido.start();
    QElapsedTimer reloj;
    reloj.start();
    enviarAlmacenados();
    const qint64 duracion = reloj.elapsed();
    latido.stop();
    // 500 ms after connecting, 1000 ms after the message, 3000 ms at the end.
    QVERIFY2(duracion >= 4500, qPrintable(QString::number(duracion)));
    QVERIFY2(latidos >= 40, qPrintable(QString::number(latidos)));
    QVERIFY(pintadoConectado > 0);
    QCOMPARE(m_panel1, (QStringList{"Enviado 1 de 1", "Mensajes Enviados", ""}));
}

void TstLote::registroQueNoSePuedeEscribir()
{
    // A folder where the send log goes: every message the server took counts as sent, the
    // batch goes on to the end, and the user is told once, after it.
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    // A folder with the log's name makes every write to the log fail.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("mensajes.log")));
    arrancar(servidor.port());
    almacenar({"a@x.org", "b@x.org", "c@x.org"});
    m_panel1.clear();
    test::BoxAnswerer cajas;
    enviarAlmacenados();
    QCOMPARE(servidor.messages().size(), 3);
    QCOMPARE(m_panel1, (QStringList{"Enviado 1 de 3", "Enviado 2 de 3", "Enviado 3 de 3",
                                    "Mensajes Enviados", ""}));
    QVERIFY(!QFileInfo::exists(ruta()));
    QCOMPARE(w->almacenados, 0);
    QCOMPARE(cajas.seen.size(), 1);
    // One box after the batch, giving the reason and the count of sent messages missing from the
    // log.
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("No se ha podido escribir en \"mensajes.log\" (File access denied): "
                            "3 mensaje(s) enviado(s) no constan en el registro."));
    QCOMPARE(cajas.seen[0].title, boxes::applicationTitle());
}

void TstLote::arranqueQuitaLoYaEnviado()
{
    // What a batch killed after its second message leaves: the two records the server took
    // marked, the flag file, and a scratch file of an older cut. The start-up puts the store
    // right before it counts, and the next batch sends only what had not gone.
    QByteArray bytes;
    for (int i = 1; i <= 4; ++i) {
        TMensaje m;
        m.setDestinatario(QStringLiteral("d%1@x.org").arg(i));
        m.setMensaje(QStringLiteral("m%1").arg(i));
        QByteArray r = almacen::codificar(m);
        // The first byte of a record is replaced by the sent mark for the first two records.
        if (i <= 2)
            r[0] = char(lote::kMarcaEnviado);
        bytes += r;
    }
    test::writeFile(ruta(), bytes);
    test::writeFile(m_dir->filePath(lote::kEnCurso), QByteArray());
    // A scratch file holding a copy of the first record.
    test::writeFile(m_dir->filePath(almacen::kTemporal), bytes.left(212));
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    QCOMPARE(w->almacenados, 2);
    // The marked records are removed at start-up: 2 × 212 = 424 bytes go, leaving records 3 and 4.
    // The flag file and the scratch file go too.
    QCOMPARE(test::readFile(ruta()), bytes.mid(424));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(lote::kEnCurso)));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(almacen::kTemporal)));
    enviarAlmacenados();
    QCOMPARE(registrados(), (QStringList{"m3", "m4"}));
    QCOMPARE(servidor.messages().size(), 2);
    QVERIFY(!QFileInfo::exists(ruta()));
}

void TstLote::almacenDanadoNoEnviaNada()
{
    // Junk in the store: one error box says so, before any connection is made.
    QByteArray bytes = almacen::codificar([] {
        TMensaje m;
        m.setDestinatario(QStringLiteral("a@x.org"));
        m.setMensaje(QStringLiteral("m1"));
        return m;
    }());
    // One valid record followed by 50 records' worth of 0xC8 bytes, so the second message is the
    // first bad one.
    bytes += QByteArray(212 * 50, '\xC8');
    test::writeFile(ruta(), bytes);
    test::SmtpTestServer servidor;
    QVERIFY(servidor.start());
    arrancar(servidor.port());
    test::BoxAnswerer cajas;
    enviarAlmacenados();
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("El archivo \"almacen.txt\" está dañado: el mensaje 2 no es válido. "
                            "No se envía ningún mensaje; revísalo en \"Editar/Borrar Mensajes "
                            "Almacenados\"."));
    QCOMPARE(cajas.seen[0].icon, QMessageBox::Critical);
    // No session is opened and the file is left exactly as it was.
    QCOMPARE(servidor.sessionCount(), 0);
    QCOMPARE(test::readFile(ruta()), bytes);
    QVERIFY(!m_p->modulos.conectado());
    QVERIFY(m_p->modulos.Timer.isActive());
}

QTEST_MAIN(TstLote)
#include "tst_lote.moc"
