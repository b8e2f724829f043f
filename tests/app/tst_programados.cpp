#include "LoopbackServers.h"
#include "TestSupport.h"

#include "app/Programa.h"
#include "platform/TextEdits.h"
#include "programados/ArchivoProgramados.h"
#include "programados/TVEnviarMasTarde.h"
#include "programados/TVProgramados.h"
#include "shell/TrayIcon.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

using namespace pulsara;
using programados::Entrada;

// The scheduled messages in the real main window, on a clock the test moves by hand, sent
// through the real mail route to a mail server on 127.0.0.1.
class TstProgramados : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    void init();
    void cleanup();

    void atrasadasAlArrancar_data();
    void atrasadasAlArrancar();
    void vencidaMientrasCorre_data();
    void vencidaMientrasCorre();
    void fallidaSeQueda();
    void esperaAlEnvioEnCurso();
    void salir_data();
    void salir();
    void enviarMasTardePorTeclado();
    void enviarMasTardeSinDestinatario();
    void ficheroDanado();
    void ventanaPorTeclado();
    void enBandejaSinBandeja();

private:
    void arrancar(quint16 puerto);
    // Makes the clock jump to the given time and lets the window's next look at it come now.
    void avanzarA(const QDateTime &hora);
    QString rutaProgramados() const { return m_dir->filePath(programados::kFichero); }
    QByteArray registro() const { return test::readFile(m_dir->filePath("mensajes.log")); }
    QTimer *temporizador() const
    {
        return w->findChild<QTimer *>(QStringLiteral("TemporizadorProgramados"));
    }
    // Opens the menu "Mensaje" with the keyboard and walks down to the item.
    void elegirDelMenu(const char *item);
    static Entrada entrada(const QDateTime &hora, const QString &numero, const QString &texto)
    {
        return {hora, operadores::Clase::MoviStar, numero, texto};
    }
    static int cajasCon(const test::BoxAnswerer &cajas, const QString &trozo)
    {
        int n = 0;
        for (const test::BoxSeen &c : cajas.seen)
            n += c.text.contains(trozo) ? 1 : 0;
        return n;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Programa> m_p;
    TVPrincipal *w = nullptr;
    QDateTime m_ahora;
};

const QDateTime kInicio(QDate(2026, 12, 14), QTime(10, 20, 0));

void TstProgramados::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_ahora = kInicio;
}

void TstProgramados::cleanup()
{
    m_p.reset();
    w = nullptr;
    m_dir.reset();
}

void TstProgramados::arrancar(quint16 puerto)
{
    OpcionesEnvio opciones;
    opciones.puertoCorreo = puerto;
    opciones.tiempos = timing::Scale(0);
    opciones.reloj = [this] { return m_ahora; };
    m_p = std::make_unique<Programa>(m_dir->path(), opciones);
    w = &m_p->principal;
    test::prepararCorreo(*m_p, QStringLiteral("127.0.0.1"));
    w->aviso_visto = true;
    m_p->mostrar();
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TstProgramados::avanzarA(const QDateTime &hora)
{
    // The window looks again no later than when the next message is due.
    QVERIFY(temporizador()->isActive());
    QVERIFY(temporizador()->interval() <= m_ahora.msecsTo(hora));
    m_ahora = hora;
    temporizador()->start(0);
}

void TstProgramados::elegirDelMenu(const char *item)
{
    auto *menu = w->findChild<QMenu *>(QStringLiteral("Mensaje1"));
    QTest::keyClick(w, Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    for (int i = 0; i < 12 && (!menu->activeAction() ||
                               menu->activeAction()->objectName() != QLatin1String(item));
         ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QVERIFY(menu->activeAction());
    QCOMPARE(menu->activeAction()->objectName(), QLatin1String(item));
    QTest::keyClick(menu, Qt::Key_Return);
}

// Messages due while the program was closed are offered once at the start; "No" keeps them.
void TstProgramados::atrasadasAlArrancar_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("respuesta");
    QTest::addColumn<int>("enviados");
    QTest::newRow("Sí sends them now, in order") << QMessageBox::Yes << 2;
    QTest::newRow("No keeps them") << QMessageBox::No << 0;
}

void TstProgramados::atrasadasAlArrancar()
{
    QFETCH(QMessageBox::StandardButton, respuesta);
    QFETCH(int, enviados);
    test::SmtpTestServer servidor;
    QVERIFY2(servidor.start(), qPrintable(servidor.errorText()));
    const QList<Entrada> fichero{entrada(kInicio.addSecs(-3600), "600111111", "Primero"),
                                 entrada(kInicio.addDays(-1), "600222222", "Ayer")};
    programados::grabar(rutaProgramados(), fichero);
    const QByteArray antes = test::readFile(rutaProgramados());
    test::BoxAnswerer cajas(respuesta);
    arrancar(servidor.port());
    QTRY_COMPARE(cajasCon(cajas, QStringLiteral("Hay 2 mensajes programados cuya hora ya ha "
                                                "pasado. ¿Enviarlos ahora?")),
                 1);
    QTRY_COMPARE(servidor.messages().size(), enviados);
    QTRY_VERIFY(!w->panel(0).isEmpty() || enviados == 0);
    if (enviados) {
        QCOMPARE(servidor.messages()[0].rcptTos,
                 QStringList{QStringLiteral("600222222@correo.movistar.net")});
        QCOMPARE(servidor.messages()[1].rcptTos,
                 QStringList{QStringLiteral("600111111@correo.movistar.net")});
        QVERIFY(!QFile::exists(rutaProgramados()));
        QCOMPARE(registro().count("envio el siguiente mensaje a"), 2);
        QCOMPARE(w->panel(0), QStringLiteral("Mensaje enviado"));
    } else {
        QCOMPARE(test::readFile(rutaProgramados()), antes);
        QVERIFY(!QFile::exists(m_dir->filePath("mensajes.log")));
        // They do not go by themselves afterwards either.
        QVERIFY(!temporizador()->isActive());
    }
    QCOMPARE(cajas.seen.size(), 1);
}

// A message due while the program runs goes once; two of the same second both go, in the
// file's order.
void TstProgramados::vencidaMientrasCorre_data()
{
    QTest::addColumn<QStringList>("numeros");
    QTest::newRow("one") << QStringList{"600123456"};
    QTest::newRow("two of the same second") << QStringList{"600000002", "600000001"};
}

void TstProgramados::vencidaMientrasCorre()
{
    QFETCH(QStringList, numeros);
    test::SmtpTestServer servidor;
    QVERIFY2(servidor.start(), qPrintable(servidor.errorText()));
    const QDateTime hora = kInicio.addSecs(90);
    QList<Entrada> fichero;
    for (const QString &n : numeros)
        fichero.append(entrada(hora, n, QStringLiteral("Hola ") + n));
    fichero.append(entrada(hora.addDays(1), "600999999", "Mañana"));
    programados::grabar(rutaProgramados(), fichero);
    test::BoxAnswerer cajas;
    arrancar(servidor.port());
    QTRY_VERIFY(temporizador()->isActive());
    QVERIFY(servidor.messages().isEmpty());

    avanzarA(hora);
    QTRY_COMPARE(servidor.messages().size(), numeros.size());
    for (int i = 0; i < numeros.size(); ++i)
        QCOMPARE(servidor.messages()[i].rcptTos,
                 QStringList{numeros[i] + QStringLiteral("@correo.movistar.net")});
    QCOMPARE(registro().count("envio el siguiente mensaje a"), numeros.size());
    QVERIFY(registro().contains("600999999") == false);
    QCOMPARE(w->panel(0), QStringLiteral("Mensaje enviado"));
    QVERIFY(cajas.seen.isEmpty());
    // Only the one of tomorrow is left, and nothing goes twice.
    QCOMPARE(programados::leer(rutaProgramados()).entradas, QList<Entrada>{fichero.last()});
    // A later look sends nothing: the timer fires, looks, and is set again for tomorrow's.
    m_ahora = hora.addSecs(30);
    temporizador()->start(0);
    QTRY_VERIFY(temporizador()->remainingTime() > 0);
    QCOMPARE(servidor.messages().size(), numeros.size());
    QCOMPARE(w->findChild<TrayIcon *>(QStringLiteral("icono"))->toolTip(), QString());
}

// A message the server refuses stays scheduled, is told once, is not tried again while the
// program runs, and the tray icon's tooltip counts it.
void TstProgramados::fallidaSeQueda()
{
    test::SmtpTestServer servidor;
    test::SmtpTestServer::Options opciones;
    opciones.refuseRecipients = {QStringLiteral("600123456@correo.movistar.net")};
    QVERIFY2(servidor.start(opciones), qPrintable(servidor.errorText()));
    const QDateTime hora = kInicio.addSecs(60);
    const QList<Entrada> fichero{entrada(hora, "600123456", "No llega"),
                                 entrada(hora.addSecs(60), "600123456", "Tampoco")};
    programados::grabar(rutaProgramados(), fichero);
    test::BoxAnswerer cajas;
    arrancar(servidor.port());
    const QString aviso = QStringLiteral("no se ha enviado");
    avanzarA(hora);
    QTRY_COMPARE(cajasCon(cajas, aviso), 1);
    QCOMPARE(programados::leer(rutaProgramados()).entradas, fichero);
    auto *icono = w->findChild<TrayIcon *>(QStringLiteral("icono"));
    QCOMPARE(icono->toolTip(), QStringLiteral("1 mensajes programados sin enviar"));
    // The next one fails too: told once more, the first one not tried again.
    avanzarA(hora.addSecs(120));
    QTRY_COMPARE(cajasCon(cajas, aviso), 2);
    QCOMPARE(icono->toolTip(), QStringLiteral("2 mensajes programados sin enviar"));
    QVERIFY(!temporizador()->isActive());
    QCOMPARE(programados::leer(rutaProgramados()).entradas, fichero);
    QVERIFY(!QFile::exists(m_dir->filePath("mensajes.log")));
}

// A message due while another send runs waits for it, and goes at a later look.
void TstProgramados::esperaAlEnvioEnCurso()
{
    test::SmtpTestServer servidor;
    QVERIFY2(servidor.start(), qPrintable(servidor.errorText()));
    const QDateTime hora = kInicio.addSecs(60);
    programados::grabar(rutaProgramados(), {entrada(hora, "600123456", "Espero")});
    arrancar(servidor.port());
    // The compose panel's send is in hand, held by the Airtel warning, when the scheduled
    // one falls due and the window looks at the clock.
    m_ahora = hora;
    w->aviso_visto = false;
    w->ponerCompania(QStringLiteral("Airtel"));
    w->ComboChange();
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("607654321"));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("Primero"));
    qsizetype durante = -1;
    bool quedaba = false;
    test::onNextModal(w, [&](QWidget *modal) {
        temporizador()->start(0);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        durante = servidor.messages().size();
        quedaba = QFile::exists(rutaProgramados());
        if (auto *caja = qobject_cast<QMessageBox *>(modal))
            caja->button(QMessageBox::No)->click();
        else
            modal->close();
    });
    w->Boton2Click();
    QCOMPARE(durante, 0);
    QVERIFY(quedaba);
    QTRY_COMPARE(servidor.messages().size(), 2);
    QCOMPARE(servidor.messages()[0].rcptTos,
             QStringList{QStringLiteral("a607654321@airtelmail.es")});
    QCOMPARE(servidor.messages()[1].rcptTos,
             QStringList{QStringLiteral("600123456@correo.movistar.net")});
    QTRY_VERIFY(!QFile::exists(rutaProgramados()));
}

// Quitting with messages scheduled asks once; without any, nothing is asked and no file is
// made.
void TstProgramados::salir_data()
{
    QTest::addColumn<int>("programadas");
    QTest::addColumn<QMessageBox::StandardButton>("respuesta");
    QTest::addColumn<bool>("cierra");
    QTest::newRow("none scheduled") << 0 << QMessageBox::No << true;
    QTest::newRow("two, Sí") << 2 << QMessageBox::Yes << true;
    QTest::newRow("two, No") << 2 << QMessageBox::No << false;
}

void TstProgramados::salir()
{
    QFETCH(int, programadas);
    QFETCH(QMessageBox::StandardButton, respuesta);
    QFETCH(bool, cierra);
    QList<Entrada> fichero;
    for (int i = 0; i < programadas; ++i)
        fichero.append(entrada(kInicio.addDays(1 + i), "600123456", "Más tarde"));
    programados::grabar(rutaProgramados(), fichero);
    test::BoxAnswerer cajas(respuesta);
    arrancar(0);
    QTRY_COMPARE(temporizador()->isActive(), programadas > 0);
    w->close();
    QCOMPARE(w->isVisible(), !cierra);
    if (programadas == 0) {
        QVERIFY(cajas.seen.isEmpty());
        QVERIFY(!QFile::exists(rutaProgramados()));
        return;
    }
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text,
             QStringLiteral("Hay 2 mensajes programados. Si sales, no se enviarán hasta que "
                            "vuelvas a abrir Pulsara. ¿Salir?"));
    QCOMPARE(programados::leer(rutaProgramados()).entradas, fichero);
}

// "Mensaje > Enviar más tarde..." by the keyboard: the dialog proposes the next full hour,
// and the message is kept in the file.
void TstProgramados::enviarMasTardePorTeclado()
{
    arrancar(0);
    w->ponerCompania(QStringLiteral("MoviStar"));
    w->ComboChange();
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("600123456"));
    auto *memo = w->findChild<MemoEdit *>(QStringLiteral("Memo1"));
    memo->setPlainText(QStringLiteral("¿Cenamos?\nA las 9"));
    bool visto = false;
    test::onNextModal(w, [&](QWidget *modal) {
        visto = qobject_cast<TVEnviarMasTarde *>(modal) != nullptr;
        if (auto *d = qobject_cast<TVEnviarMasTarde *>(modal))
            d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
        else
            modal->close();
    });
    elegirDelMenu("MEnviarMasTarde");
    QTRY_VERIFY(visto);
    QTRY_VERIFY(QFile::exists(rutaProgramados()));
    const QDateTime once(kInicio.date(), QTime(11, 0));
    const Entrada esperada{once, operadores::Clase::MoviStar, "600123456", "¿Cenamos?\nA las 9"};
    QCOMPARE(programados::leer(rutaProgramados()).entradas, QList<Entrada>{esperada});
    QCOMPARE(w->panel(0), QStringLiteral("Mensaje programado para el 14/12/2026 a las 11:00."));
    QVERIFY(memo->toPlainText().isEmpty());
    QVERIFY(temporizador()->isActive());
}

// The send's checks come before the dialog: nothing is asked or written without a recipient.
void TstProgramados::enviarMasTardeSinDestinatario()
{
    arrancar(0);
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("Hola"));
    test::BoxAnswerer cajas;
    w->EnviarMasTardeClick();
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("No hay destinatario"));
    QVERIFY(!QFile::exists(rutaProgramados()));
}

// A damaged file is told once at the start and never written: nothing in it goes, and a new
// message is refused with the same text.
void TstProgramados::ficheroDanado()
{
    const QByteArray danado = "# Pulsara: mensajes programados\nmanana\tmovistar\t600\tHola\n";
    test::writeFile(rutaProgramados(), danado);
    const QString error = programados::leer(rutaProgramados()).error;
    QVERIFY(!error.isEmpty());
    test::BoxAnswerer cajas;
    arrancar(0);
    QTRY_COMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, error);
    QVERIFY(!temporizador()->isActive());
    w->ponerCompania(QStringLiteral("MoviStar"));
    w->ComboChange();
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("600123456"));
    test::onNextModal(w, [](QWidget *modal) {
        if (auto *d = qobject_cast<TVEnviarMasTarde *>(modal))
            d->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    });
    w->EnviarMasTardeClick();
    QTRY_COMPARE(cajas.seen.size(), 2);
    QCOMPARE(cajas.seen[1].text, error);
    QCOMPARE(test::readFile(rutaProgramados()), danado);
    w->close();
    QCOMPARE(cajas.seen.size(), 2);
}

// "Mensaje > Mensajes programados" by the keyboard; "Enviar ahora" sends through the route.
void TstProgramados::ventanaPorTeclado()
{
    test::SmtpTestServer servidor;
    QVERIFY2(servidor.start(), qPrintable(servidor.errorText()));
    const Entrada manana = entrada(kInicio.addDays(1), "600123456", "Ya");
    programados::grabar(rutaProgramados(), {manana});
    arrancar(servidor.port());
    int filas = -1;
    test::onNextModal(w, [&](QWidget *modal) {
        auto *ventana = qobject_cast<TVProgramados *>(modal);
        if (!ventana) {
            modal->close();
            return;
        }
        filas = ventana->findChild<QTreeWidget *>()->topLevelItemCount();
        ventana->findChild<QPushButton *>(QStringLiteral("EnviarAhora"))->click();
        QTimer::singleShot(0, ventana, [ventana] { QTest::keyClick(ventana, Qt::Key_Escape); });
    });
    elegirDelMenu("MProgramados");
    QTRY_COMPARE(filas, 1);
    QTRY_COMPARE(servidor.messages().size(), 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(!QFile::exists(rutaProgramados()));
    QCOMPARE(registro().count("envio el siguiente mensaje a"), 1);
}

// Asked to start in the tray where there is none (the offscreen platform has none), the window
// shows: nothing else could bring it back.
void TstProgramados::enBandejaSinBandeja()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    OpcionesEnvio opciones;
    opciones.reloj = [this] { return m_ahora; };
    m_p = std::make_unique<Programa>(m_dir->path(), opciones);
    w = &m_p->principal;
    m_p->mostrar(true);
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

QTEST_MAIN(TstProgramados)
#include "tst_programados.moc"
