/*
 * Drives the "Enviar más tarde" dialog and the "Mensajes programados" window with keyboard events,
 * against a clock the test fixes in m_ahora. Before each slot, init gives it a fresh temporary
 * folder that holds both the scheduled-messages file and the autostart folder. abrir builds the
 * window over that folder, hands it the clock and the autostart path, shows it and waits until it
 * is active, so that key clicks reach it. The checks cover the proposed times, the focus order and
 * its highlight, and the sorting and shortening of the list. Moving, deleting, sending and
 * autostart must reach the disk, while cancelling, Esc and damaged files must leave the file byte
 * for byte as it was.
 */
#include "TestSupport.h"

#include "programados/ArchivoProgramados.h"
#include "programados/Autoinicio.h"
#include "programados/TVEnviarMasTarde.h"
#include "programados/TVProgramados.h"
#include "shell/Colores.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <memory>

using namespace pulsara;
namespace pr = pulsara::programados;
using operadores::Clase;

namespace
{

// Passed to both windows as their background; tests compare the Window palette role with
// colores::aQColor of it.
constexpr qint32 kColor = 0x00C0DCC0;
// The tests' "now": a Monday morning, local time.
const QDateTime kAhora(QDate(2026, 12, 14), QTime(10, 15, 30));

// Looks a child up by object name; qFatal ends the run when it is missing, so callers never check
// for null.
template <typename T> T *control(QWidget *ventana, const char *nombre)
{
    T *c = ventana->findChild<T *>(QLatin1String(nombre));
    if (!c)
        qFatal("no control %s", nombre);
    return c;
}

// The text of every column of row f; an empty list when there is no such row, because a null item
// stops the loop at once.
QStringList fila(const QTreeWidget *lista, int f)
{
    QStringList celdas;
    const QTreeWidgetItem *item = lista->topLevelItem(f);
    for (int c = 0; item && c < lista->columnCount(); ++c)
        celdas << item->text(c);
    return celdas;
}

// Comma-joined message texts, in the list's own order.
QString textos(const QList<pr::Entrada> &lista)
{
    QStringList t;
    for (const pr::Entrada &e : lista)
        t << e.texto;
    return t.join(QLatin1Char(','));
}

// Walks the focus with Tab from the focused control, one step per control expected.
QStringList recorridoConTab(int pasos)
{
    // Each step records the focused control's name before pressing Tab, so N steps give N names
    // and the last Tab's target is never checked.
    QStringList visitados;
    for (int i = 0; i < pasos; ++i) {
        QWidget *foco = QApplication::focusWidget();
        // Stops early if nothing has the focus, which makes the returned list shorter than
        // expected.
        if (!foco)
            break;
        visitados << foco->objectName();
        QTest::keyClick(foco, Qt::Key_Tab);
    }
    return visitados;
}

// Alt and a letter, as the user presses it: through the active window, where the buttons'
// underlined letters are looked up.
void alt(QWidget *ventana, Qt::Key tecla)
{
    ventana->activateWindow();
    if (!QTest::qWaitForWindowActive(ventana))
        qWarning("the window did not become active");
    // Sent to the window handle rather than to a widget, as a real key press would arrive.
    QTest::keyClick(ventana->windowHandle(), tecla, Qt::AltModifier);
}

void compruebaNombres(const QList<QWidget *> &controles)
{
    // Each control needs a non-empty accessible name or, for buttons and check boxes, visible
    // text; a failure names the control by its object name.
    for (QWidget *w : controles) {
        QString nombre = w->accessibleName();
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            nombre += b->text();
        QVERIFY2(!nombre.isEmpty(), qPrintable(w->objectName()));
    }
}

} // namespace

// The dialog "Enviar más tarde" and the window "Mensajes programados", driven by the keyboard
// on a clock of the test's own.
class TstVProgramados : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    void init();

    void horaPropuesta_data();
    void horaPropuesta();
    void enviarMasTardeTeclado();
    void enviarMasTardeEscCancela();
    void listaPorHora();
    void vaciaYDanada();
    void cambiarHoraTeclado();
    void borrarTeclado();
    void enviarAhora();
    void autoinicioTeclado();

private:
    // The caller owns the window; resetting the pointer destroys it before a new one is opened.
    std::unique_ptr<TVProgramados> abrir();
    // "a" at 12:00 to an Airtel number and "b" at 13:00 by mail, today.
    std::pair<pr::Entrada, pr::Entrada> programarDos();
    QString ruta() const { return m_dir->filePath(pr::kFichero); }
    // Given to the window as its autostart folder, so the entry is written inside the test's
    // temporary folder.
    QString autostart() const { return m_dir->filePath(QStringLiteral("config/autostart")); }

    // A pointer so that init can replace it with a new, empty folder for each slot; the old
    // QTemporaryDir removes its folder when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Read through this by every clock lambda, so the windows see whatever value it holds.
    QDateTime m_ahora;
};

void TstVProgramados::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_ahora = kAhora;
}

std::unique_ptr<TVProgramados> TstVProgramados::abrir()
{
    auto v = std::make_unique<TVProgramados>(
        nullptr, m_dir->path(), kColor, [this] { return m_ahora; }, autostart());
    v->show();
    v->activateWindow();
    if (!QTest::qWaitForWindowActive(v.get()))
        qWarning("the window did not become active");
    return v;
}

// "a" comes before "b" in time, so the list shows "a" first.
std::pair<pr::Entrada, pr::Entrada> TstVProgramados::programarDos()
{
    const pr::Entrada a{QDateTime(QDate(2026, 12, 14), QTime(12, 0)), Clase::Airtel,
                        QStringLiteral("699000111"), QStringLiteral("a")};
    const pr::Entrada b{QDateTime(QDate(2026, 12, 14), QTime(13, 0)), Clase::Correo,
                        QStringLiteral("b@x"), QStringLiteral("b")};
    pr::anadir(ruta(), a);
    pr::anadir(ruta(), b);
    return {a, b};
}

void TstVProgramados::horaPropuesta_data()
{
    QTest::addColumn<QDateTime>("ahora");
    QTest::addColumn<QDateTime>("propuesta");
    QTest::addColumn<QDateTime>("esperada");
    const QDate hoy(2026, 12, 14);
    // 10:15 goes to 11:00; at exactly 10:00 the next full hour is 11:00, not the current one.
    QTest::newRow("la siguiente hora en punto")
        << QDateTime(hoy, QTime(10, 15)) << QDateTime() << QDateTime(hoy, QTime(11, 0));
    QTest::newRow("en punto: la siguiente")
        << QDateTime(hoy, QTime(10, 0)) << QDateTime() << QDateTime(hoy, QTime(11, 0));
    // Past the last hour of the day, it rolls to 0:00 of the next day; the last second of a year
    // rolls into the next year.
    QTest::newRow("de noche: mañana a las 0")
        << QDateTime(hoy, QTime(23, 30)) << QDateTime() << QDateTime(hoy.addDays(1), QTime(0, 0));
    QTest::newRow("fin de año") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << QDateTime()
                                << QDateTime(QDate(2027, 1, 1), QTime(0, 0));
    // A proposal still to come is kept as it is; one already past is replaced by the next full
    // hour, 11:00.
    QTest::newRow("la hora de un mensaje aún por llegar")
        << QDateTime(hoy, QTime(10, 15)) << QDateTime(hoy, QTime(18, 45))
        << QDateTime(hoy, QTime(18, 45));
    QTest::newRow("la hora de un mensaje ya pasada")
        << QDateTime(hoy, QTime(10, 15)) << QDateTime(hoy, QTime(9, 45))
        << QDateTime(hoy, QTime(11, 0));
}

void TstVProgramados::horaPropuesta()
{
    QFETCH(QDateTime, ahora);
    QFETCH(QDateTime, propuesta);
    QFETCH(QDateTime, esperada);
    TVEnviarMasTarde d(
        nullptr, kColor, [ahora] { return ahora; }, propuesta);
    QCOMPARE(d.hora(), esperada);
    QCOMPARE(control<QDateEdit>(&d, "Fecha")->text(),
             esperada.toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(control<QTimeEdit>(&d, "Hora")->text(), esperada.toString(QStringLiteral("HH:mm")));
}

void TstVProgramados::enviarMasTardeTeclado()
{
    TVEnviarMasTarde d(nullptr, kColor, [this] { return m_ahora; });
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(d.windowTitle(), QStringLiteral("Enviar más tarde"));
    QCOMPARE(d.palette().color(QPalette::Window), colores::aQColor(kColor));
    auto *fecha = control<QDateEdit>(&d, "Fecha");
    auto *hora = control<QTimeEdit>(&d, "Hora");
    // BitBtn1 is the button whose Space press accepts the dialog below, and BitBtn2 the one after
    // it.
    auto *aceptar = control<QPushButton>(&d, "BitBtn1");
    auto *cancelar = control<QPushButton>(&d, "BitBtn2");
    // The date has the focus, and shows it.
    QCOMPARE(QApplication::focusWidget(), fecha);
    // Waits, because the highlight may only be applied once the focus event has been handled.
    QTRY_COMPARE(fecha->palette().color(QPalette::Base), colores::aQColor(colores::kResaltado));
    QCOMPARE(recorridoConTab(4), (QStringList{"Fecha", "Hora", "BitBtn1", "BitBtn2"}));
    compruebaNombres({fecha, hora, aceptar, cancelar});
    // Buddies, so that each label's mnemonic moves the focus to its edit.
    QCOMPARE(control<QLabel>(&d, "Label1")->buddy(), fecha);
    QCOMPARE(control<QLabel>(&d, "Label2")->buddy(), hora);

    // Two hours back from the proposed 11:00: 9:00 has passed, and is refused.
    hora->setFocus();
    QTRY_COMPARE(hora->palette().color(QPalette::Base), colores::aQColor(colores::kResaltado));
    QCOMPARE(fecha->palette().color(QPalette::Base), colores::aQColor(colores::kVentanaSistema));
    // Home puts the cursor on the hour section; two Down presses take 11:00 to 09:00, which is
    // before 10:15:30.
    QTest::keyClick(hora, Qt::Key_Home);
    QTest::keyClick(hora, Qt::Key_Down);
    QTest::keyClick(hora, Qt::Key_Down);
    QCOMPARE(hora->text(), QStringLiteral("09:00"));
    test::BoxSeen aviso;
    test::answerNextBox(&d, aviso);
    QTest::keyClick(hora, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), aceptar);
    QTest::keyClick(aceptar, Qt::Key_Space);
    QTRY_VERIFY(aviso.seen);
    QCOMPARE(aviso.text, TVEnviarMasTarde::kPasada);
    QVERIFY(d.isVisible());
    // After the refusal, the focus goes back to the hour so that it can be corrected.
    QCOMPARE(d.focusWidget(), hora);
    // Reactivated because the message box took the activation away.
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // 15:00 tomorrow is taken.
    QTest::keyClick(hora, Qt::Key_Home);
    // Six Up presses from 09:00 give 15:00; Home and Up on the date then give the next day, and
    // two Tabs reach the accept button.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(hora, Qt::Key_Up);
    QTest::keyClick(hora, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), fecha);
    QTest::keyClick(fecha, Qt::Key_Home);
    QTest::keyClick(fecha, Qt::Key_Up);
    QTest::keyClick(fecha, Qt::Key_Tab);
    QTest::keyClick(hora, Qt::Key_Tab);
    QTest::keyClick(aceptar, Qt::Key_Space);
    QTRY_VERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.hora(), QDateTime(QDate(2026, 12, 15), QTime(15, 0)));
    // It writes nothing itself.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TstVProgramados::enviarMasTardeEscCancela()
{
    TVEnviarMasTarde d(nullptr, kColor, [this] { return m_ahora; });
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Esc goes to whatever control holds the focus, which here is the date.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
}

void TstVProgramados::listaPorHora()
{
    // Added out of time order: one is from the day before and already due, and one has a newline
    // and a long text.
    pr::anadir(ruta(), {QDateTime(QDate(2026, 12, 14), QTime(20, 0)), Clase::Correo,
                        QStringLiteral("ana@example.org"), QStringLiteral("la tercera")});
    pr::anadir(ruta(), {QDateTime(QDate(2026, 12, 14), QTime(18, 30)), Clase::MoviStar,
                        QStringLiteral("600123456"),
                        QStringLiteral("Hola,\nesta es la primera y tiene un texto bastante "
                                       "largo que no cabe entero")});
    pr::anadir(ruta(), {QDateTime(QDate(2026, 12, 13), QTime(9, 5)), Clase::AmenaPolis,
                        QStringLiteral("611222333"), QStringLiteral("ya pasó")});
    auto v = abrir();
    QCOMPARE(v->windowTitle(), QStringLiteral("Mensajes programados"));
    QCOMPARE(v->palette().color(QPalette::Window), colores::aQColor(kColor));
    auto *lista = control<QTreeWidget>(v.get(), "Lista");
    QCOMPARE(lista->topLevelItemCount(), 3);
    // Sorted by time, and a message whose time has passed is still listed; the columns are time,
    // destination and text.
    QCOMPARE(fila(lista, 0), (QStringList{"13/12/2026 09:05", "611222333", "ya pasó"}));
    // The newline becomes a space and the text is cut at 40 characters: "Hola, esta es la primera
    // y tiene un text" is 40, followed by "...".
    QCOMPARE(fila(lista, 1), (QStringList{"14/12/2026 18:30", "600123456",
                                          "Hola, esta es la primera y tiene un text..."}));
    QCOMPARE(fila(lista, 2), (QStringList{"14/12/2026 20:00", "ana@example.org", "la tercera"}));
    // The list has the focus on its first message.
    QCOMPARE(QApplication::focusWidget(), lista);
    QCOMPARE(lista->indexOfTopLevelItem(lista->currentItem()), 0);
    QCOMPARE(recorridoConTab(6), (QStringList{"Lista", "EnviarAhora", "CambiarHora", "Borrar",
                                              "Autoinicio", "Cerrar"}));
    compruebaNombres(
        {lista, control<QPushButton>(v.get(), "EnviarAhora"),
         control<QPushButton>(v.get(), "CambiarHora"), control<QPushButton>(v.get(), "Borrar"),
         control<QCheckBox>(v.get(), "Autoinicio"), control<QPushButton>(v.get(), "Cerrar")});
    QCOMPARE(control<QLabel>(v.get(), "Label1")->buddy(), lista);
    // Esc closes it; nothing was written.
    const QByteArray antes = test::readFile(ruta());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!v->isVisible());
    QCOMPARE(test::readFile(ruta()), antes);
    // Opening the window must not create the autostart folder.
    QVERIFY(!QFileInfo::exists(autostart()));
}

void TstVProgramados::vaciaYDanada()
{
    {
        auto v = abrir();
        QCOMPARE(control<QLabel>(v.get(), "Aviso")->text(), TVProgramados::kVacia);
        for (const char *b : {"EnviarAhora", "CambiarHora", "Borrar"})
            QVERIFY(!control<QPushButton>(v.get(), b)->isEnabled());
        // With no messages and the buttons disabled, the focus starts on the check box.
        QCOMPARE(QApplication::focusWidget(), control<QCheckBox>(v.get(), "Autoinicio"));
        QVERIFY(!QFileInfo::exists(ruta()));
    }
    const QByteArray danado("2026-12-14T18:00:00+01:00\tmovistar\t600123456\thola\n"
                            "2026-12-14T19:00:00+01:00\tnadie\t600123456\tadiós\n");
    test::writeFile(ruta(), danado);
    auto v = abrir();
    QVERIFY2(control<QLabel>(v.get(), "Aviso")->text().contains(QStringLiteral("la línea 2")),
             qPrintable(control<QLabel>(v.get(), "Aviso")->text()));
    QCOMPARE(control<QTreeWidget>(v.get(), "Lista")->topLevelItemCount(), 0);
    // Neither Delete nor Alt+B may touch a damaged file.
    QTest::keyClick(control<QTreeWidget>(v.get(), "Lista"), Qt::Key_Delete);
    alt(v.get(), Qt::Key_B);
    QCOMPARE(test::readFile(ruta()), danado);
}

void TstVProgramados::cambiarHoraTeclado()
{
    const auto [a, b] = programarDos();
    auto v = abrir();
    // One emission is expected for each change written.
    QSignalSpy cambiados(v.get(), &TVProgramados::cambiados);
    auto *lista = control<QTreeWidget>(v.get(), "Lista");
    // "a" to tomorrow at its time, by the keyboard: Alt+C, the day up, Tab, Tab, Space.
    bool visto = false;
    QString titulo;
    // Runs on the next modal dialog, the one that changes the time; its focus starts on the date.
    test::onNextModal(v.get(), [&](QWidget *d) {
        visto = true;
        titulo = d->windowTitle();
        QWidget *fecha = d->focusWidget();
        QTest::keyClick(fecha, Qt::Key_Home);
        QTest::keyClick(fecha, Qt::Key_Up);
        QTest::keyClick(fecha, Qt::Key_Tab);
        QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        QTest::keyClick(d->focusWidget(), Qt::Key_Space);
        // Whatever went wrong, the dialog does not stay open.
        if (d->isVisible())
            static_cast<QDialog *>(d)->reject();
    });
    alt(v.get(), Qt::Key_C);
    QTRY_VERIFY(visto);
    QCOMPARE(titulo, TVEnviarMasTarde::kTitulo);
    QTRY_COMPARE(cambiados.count(), 1);
    // After the move the file lists "b" before "a", and "a" keeps 12:00 on the next day.
    QCOMPARE(textos(pr::leer(ruta()).entradas), QStringLiteral("b,a"));
    QCOMPARE(pr::leer(ruta()).entradas.at(1).hora, QDateTime(QDate(2026, 12, 15), QTime(12, 0)));
    // The moved message stays chosen, at its new place, and the focus in the list.
    QCOMPARE(fila(lista, 1).value(2), QStringLiteral("a"));
    QCOMPARE(lista->indexOfTopLevelItem(lista->currentItem()), 1);
    QCOMPARE(v->focusWidget(), lista);
    // Cancelled: nothing moves.
    visto = false;
    test::onNextModal(v.get(), [&](QWidget *d) {
        visto = true;
        QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        // Accepts if Esc left it open, so that the test goes on; the check below then shows
        // whether anything moved.
        if (d->isVisible())
            static_cast<QDialog *>(d)->accept();
    });
    alt(v.get(), Qt::Key_C);
    QTRY_VERIFY(visto);
    QCOMPARE(textos(pr::leer(ruta()).entradas), QStringLiteral("b,a"));
}

void TstVProgramados::borrarTeclado()
{
    // Three messages at the same time; they stay in the order they were added.
    for (const char *t : {"uno", "dos", "tres"})
        pr::anadir(ruta(), {QDateTime(QDate(2026, 12, 14), QTime(12, 0)), Clase::MoviStar,
                            QStringLiteral("600123456"), QString::fromUtf8(t)});
    auto v = abrir();
    auto *lista = control<QTreeWidget>(v.get(), "Lista");
    // Down from the first row selects "dos".
    QTest::keyClick(lista, Qt::Key_Down);
    // Asked first; No leaves it.
    test::BoxSeen pregunta;
    test::answerNextBox(v.get(), pregunta, QMessageBox::No);
    QTest::keyClick(lista, Qt::Key_Delete);
    QTRY_VERIFY(pregunta.seen);
    QCOMPARE(pregunta.text, QStringLiteral("¿Borrar el mensaje a 600123456 programado para el "
                                           "14/12/2026 12:00? No se enviará."));
    // The default is No, so Enter alone does not delete.
    QCOMPARE(pregunta.defaultButton, QMessageBox::No);
    QCOMPARE(textos(pr::leer(ruta()).entradas), QStringLiteral("uno,dos,tres"));
    // Alt+B and Yes: gone from the file and the list.
    pregunta = {};
    test::answerNextBox(v.get(), pregunta, QMessageBox::Yes);
    // Alt+B asks the same question about the current row.
    alt(v.get(), Qt::Key_B);
    QTRY_VERIFY(pregunta.seen);
    QCOMPARE(textos(pr::leer(ruta()).entradas), QStringLiteral("uno,tres"));
    QCOMPARE(lista->topLevelItemCount(), 2);
    // The last ones gone, so is the file.
    for (int i = 0; i < 2; ++i) {
        pregunta = {};
        test::answerNextBox(v.get(), pregunta, QMessageBox::Yes);
        QCOMPARE(v->focusWidget(), lista);
        QTest::keyClick(lista, Qt::Key_Delete);
        QTRY_VERIFY(pregunta.seen);
    }
    // Removing the last message removes the file itself.
    QVERIFY(!QFileInfo::exists(ruta()));
    QCOMPARE(control<QLabel>(v.get(), "Aviso")->text(), TVProgramados::kVacia);
    // Nothing left to choose: the focus goes on to the check box.
    QCOMPARE(v->focusWidget(), control<QCheckBox>(v.get(), "Autoinicio"));
}

void TstVProgramados::enviarAhora()
{
    const auto [a, b] = programarDos();
    Q_UNUSED(a);
    auto v = abrir();
    // Whoever sends takes it out of the file once it has gone.
    QList<pr::Entrada> enviados;
    // Stands in for the sender: it records the message and takes it out of the file, after which
    // the list must drop it.
    connect(v.get(), &TVProgramados::enviarAhora, this, [&](const pr::Entrada &e) {
        enviados << e;
        pr::quitar(ruta(), e);
    });
    auto *lista = control<QTreeWidget>(v.get(), "Lista");
    // End selects the last row, "b".
    QTest::keyClick(lista, Qt::Key_End);
    alt(v.get(), Qt::Key_E);
    QTRY_COMPARE(enviados.size(), 1);
    QVERIFY(enviados.first() == b);
    QCOMPARE(lista->topLevelItemCount(), 1);
    QCOMPARE(fila(lista, 0).value(2), QStringLiteral("a"));
}

void TstVProgramados::autoinicioTeclado()
{
    auto v = abrir();
    auto *casilla = control<QCheckBox>(v.get(), "Autoinicio");
    QVERIFY(!casilla->isChecked());
    const QString entrada = autostart() + QStringLiteral("/pulsara.desktop");
    alt(v.get(), Qt::Key_I);
    QTRY_VERIFY(casilla->isChecked());
    QVERIFY(QFileInfo::exists(entrada));
    QVERIFY(test::readFile(entrada).contains("--en-bandeja"));
    // Opened again, it shows what is on disk.
    v.reset();
    v = abrir();
    casilla = control<QCheckBox>(v.get(), "Autoinicio");
    QVERIFY(casilla->isChecked());
    // With no messages, the reopened window starts on the check box, ticked from what is on disk.
    QCOMPARE(QApplication::focusWidget(), casilla);
    // Clearing the box removes the entry at once.
    QTest::keyClick(casilla, Qt::Key_Space);
    QVERIFY(!casilla->isChecked());
    QVERIFY(!QFileInfo::exists(entrada));
    // Where it cannot be written, the user is told and the box stays clear.
    QVERIFY(QDir(autostart()).removeRecursively());
    // A file where the autostart folder should be, so that activation fails.
    test::writeFile(autostart(), "no soy una carpeta");
    test::BoxSeen aviso;
    test::answerNextBox(v.get(), aviso);
    QTest::keyClick(casilla, Qt::Key_Space);
    QTRY_VERIFY(aviso.seen);
    QVERIFY(aviso.text.startsWith(QStringLiteral("No se ha podido activar")));
    QVERIFY(!casilla->isChecked());
}

// A full QApplication, because widgets are shown.
QTEST_MAIN(TstVProgramados)
#include "tst_vprogramados.moc"
