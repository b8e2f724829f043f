/*
 * Drives a whole `Programa`, started in a fresh temporary folder, through its main window
 * `TVPrincipal` and checks what the user would see. It covers startup clean-up, message building,
 * the character counter, the key and paste filters, labels and hints, the status panel rotation,
 * colours, the tray icon and the questions asked on close. `init` only makes the folder, so a test
 * can seed files such as almacen.txt before calling `arrancar`, which builds, shows and waits for
 * the window. `cleanup` tears both down again, so no test sees another's program or files. Widgets
 * are reached by object name through `findChild`, so renaming one on the window breaks these
 * lookups.
 */
#include "TestSupport.h"

#include "app/Programa.h"
#include "phonebook/Listin.h"
#include "platform/TextEdits.h"
#include "shell/Colores.h"
#include "shell/TrayIcon.h"

#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace pulsara;

// The main window of a whole program started in an empty temporary folder.
class TstPrincipal : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before any test, through the shared helper, before any `Programa` is built.
    void initTestCase() { test::prepareApplication(); }
    // Runs before each test; it makes only the folder, not the program.
    void init();
    // Runs after each test, whether it passed or failed.
    void cleanup();

    // Each `_data` method fills the table that the same-named test reads row by row with `QFETCH`;
    // the row names tell the case.
    void arranque_data();
    void arranque();
    void contruir_data();
    void contruir();
    void contruirSinDestinatario();
    void contador_data();
    void contador();
    void contadorNoSigueAlCambioDeCompania();
    void memoCuentaSaltosDobles();
    void remitenteLargoNoLimita();
    void filtroDeTeclas_data();
    void filtroDeTeclas();
    void filtroNoCortaLoEscrito();
    void teclasDeVentanaPasan_data();
    void teclasDeVentanaPasan();
    void pegadoFiltrado_data();
    void pegadoFiltrado();
    void escribirEnCompaniaOlvidaListin();
    void enterPulsaBoton();
    void rotulo_data();
    void rotulo();
    void rotuloAlEscribirCompania();
    void borrar();
    void rotacion();
    void rotacionConTemporizador();
    void pistas();
    void resaltado();
    void colorFondo();
    void bandeja();
    void cierreSinConexionNoPregunta();
    void cierreConFicheroQueNoSeGraba_data();
    void cierreConFicheroQueNoSeGraba();

private:
    // Builds and shows the program on demand, so files written before the call are what it finds
    // at startup.
    void arrancar();
    // Fresh empty folder per test; the program is started in its path.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The program under test; null until `arrancar` runs.
    std::unique_ptr<Programa> m_p;
    // Points into `m_p`, at its `principal` member, so it must not outlive `m_p`; `cleanup` clears
    // it right after the reset.
    TVPrincipal *w = nullptr;
};

void TstPrincipal::init()
{
    // A new folder each time means files left by one test never reach the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstPrincipal::arrancar()
{
    // The folder path and the shared sending options are all the program is given, so a test
    // changes its start only through files in that folder.
    m_p = std::make_unique<Programa>(m_dir->path(), test::opcionesEnvio());
    w = &m_p->principal;
    m_p->mostrar();
    // Tests type keys and move focus, which needs the window active, not just shown.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void TstPrincipal::cleanup()
{
    // The program goes first and its folder last, the reverse of how they were made, so the
    // program never outlives the folder it was started in.
    m_p.reset();
    w = nullptr;
    m_dir.reset();
}

void TstPrincipal::arranque_data()
{
    QTest::addColumn<int>("bytes"); // -1: no store at all
    QTest::addColumn<int>("almacenados");
    QTest::addColumn<bool>("envioAlmacenado");
    QTest::newRow("no store") << -1 << 0 << false;
    // A zero-byte almacen.txt holds no messages, yet its mere presence is enough to enable the
    // stored-sending controls.
    QTest::newRow("an empty store is still a store") << 0 << 0 << true;
    // Only whole records count: 500 bytes give 2 stored messages where 636 give 3, so a partial
    // record at the end is ignored.
    QTest::newRow("whole records only") << 500 << 2 << true;
    QTest::newRow("three records") << 636 << 3 << true;
}

void TstPrincipal::arranque()
{
    QFETCH(int, bytes);
    QFETCH(int, almacenados);
    QFETCH(bool, envioAlmacenado);
    // A negative size means the row writes no store file at all.
    if (bytes >= 0)
        test::writeFile(m_dir->filePath("almacen.txt"), QByteArray(bytes, 'x'));
    // What a save cut short by a kill left behind goes; other files stay.
    test::writeFile(m_dir->filePath(".nombres.txt.Ab12Cd"), QByteArray(153, 'x'));
    // Shares the .nombres.txt. prefix with the leftover above, so the clean-up must match more
    // than that prefix, or this user file would be lost.
    test::writeFile(m_dir->filePath(".nombres.txt.notes"), "mine");
    arrancar();
    QVERIFY(!QFileInfo::exists(m_dir->filePath(".nombres.txt.Ab12Cd")));
    QVERIFY(QFileInfo::exists(m_dir->filePath(".nombres.txt.notes")));
    // Checked only after startup, since these values are set while the window is built.
    QCOMPARE(w->windowTitle(), QStringLiteral("Pulsara V4.5"));
    QCOMPARE(w->almacenados, almacenados);
    // The toolbar button and both menu actions follow the same rule: enabled exactly when a store
    // file exists.
    QCOMPARE(w->findChild<QToolButton *>(QStringLiteral("Boton3"))->isEnabled(), envioAlmacenado);
    QCOMPARE(w->findChild<QAction *>(QStringLiteral("MEMA"))->isEnabled(), envioAlmacenado);
    QCOMPARE(w->findChild<QAction *>(QStringLiteral("EMA"))->isEnabled(), envioAlmacenado);
    // Without settings the operator box keeps its prompt, and it has the focus.
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->currentText(),
             QStringLiteral("Elige Compañia..."));
    // `QTRY_` waits for focus to settle, since it arrives after activation.
    QTRY_COMPARE(QApplication::focusWidget()->window(), w);
    // An editable combo box gives focus to its inner line edit, so either the box or a child of it
    // counts.
    QVERIFY(w->findChild<QComboBox *>(QStringLiteral("Combo"))
                ->isAncestorOf(QApplication::focusWidget()) ||
            QApplication::focusWidget() == w->findChild<QComboBox *>(QStringLiteral("Combo")));
    // The store is counted, not changed.
    if (bytes >= 0)
        QCOMPARE(QFileInfo(m_dir->filePath("almacen.txt")).size(), qint64(bytes));
}

void TstPrincipal::contruir_data()
{
    QTest::addColumn<QString>("compania");
    QTest::addColumn<QString>("destinatario");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("direccion");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("lines joined with nothing between them") << "movistar"
                                                            << "600123456"
                                                            << "Hola\nque tal"
                                                            << "600123456@correo.movistar.net"
                                                            << "Holaque tal";
    // Each gateway-style operator turns the number into a mail address; for Airtel that is "a"
    // before the number and the domain after it.
    QTest::newRow("Airtel builds its gateway address") << "Airtel"
                                                       << "607000000"
                                                       << "x"
                                                       << "a607000000@airtelmail.es"
                                                       << "x";
    // With no operator picked, the recipient is used as a mail address, and 60 characters are cut
    // down to 50.
    QTest::newRow("plain mail keeps the address, cut to 50")
        << "Elige Compañia..." << QString(60, 'd') << "" << QString(50, 'd') << "";
    QTest::newRow("the text is cut to 160")
        << "Sin Compañia"
        << "a@b.c" << QString(200, 't') << "a@b.c" << QString(160, 't');
    // The limit applies to the built address: 40 digits plus "@correo.movistar.net" would be 60,
    // and cutting at 50 keeps only "@correo.mo".
    QTest::newRow("the gateway address is cut to 50 too")
        << "MoviStar" << QString(40, '6') << "" << (QString(40, '6') + "@correo.mo") << "";
}

void TstPrincipal::contruir()
{
    QFETCH(QString, compania);
    QFETCH(QString, destinatario);
    QFETCH(QString, texto);
    QFETCH(QString, direccion);
    QFETCH(QString, mensaje);
    arrancar();
    w->ponerCompania(compania);
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(destinatario);
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(texto);
    // `contruir` returns true when it has filled `estado().actual` with the address and message
    // compared below.
    QVERIFY(w->contruir());
    QCOMPARE(w->estado().actual.destinatario, direccion);
    QCOMPARE(w->estado().actual.mensaje, mensaje);
}

void TstPrincipal::contruirSinDestinatario()
{
    arrancar();
    // Seeded so that a failed build can be shown to leave the earlier recipient untouched.
    w->estado().actual.setDestinatario(QStringLiteral("antes"));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("hola"));
    test::BoxSeen box;
    test::answerNextBox(w, box);
    // With Edit1 empty the build fails and shows an information box, which the helper answers and
    // records.
    QVERIFY(!w->contruir());
    QVERIFY(box.seen);
    QCOMPARE(box.text, QStringLiteral("No hay destinatario"));
    QCOMPARE(box.title, QStringLiteral("Información del Programa."));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The failed build writes nothing into the current message state.
    QCOMPARE(w->estado().actual.destinatario, QStringLiteral("antes"));
}

void TstPrincipal::contador_data()
{
    QTest::addColumn<QString>("compania");
    QTest::addColumn<int>("remitente");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<int>("maximo");
    // AmenaPolis has a limit of 140 whatever the sender: 30 here and 0 in the over-limit row both
    // give 140.
    QTest::newRow("empty AmenaPolis message") << "AmenaPolis" << 30 << ""
                                              << "Faltan 140 caracteres" << 140;
    // "Hola\nque tal" is 12 characters with the break; the counter shows 156 - 11 = 145, so the
    // break itself is not counted.
    QTest::newRow("line breaks are not counted") << "MoviStar" << 0 << "Hola\nque tal"
                                                 << "Faltan 145 caracteres" << 156;
    // For other operators the limit is 156 minus the sender's length: 156 - 20 = 136, and 136
    // characters leave nothing, shown as "Mensaje Completo".
    QTest::newRow("exactly the limit")
        << "Sin Compañia" << 20 << QString(136, 'a') << "Mensaje Completo" << 136;
    // One over the AmenaPolis limit of 140 reads as one extra character.
    QTest::newRow("over the limit")
        << "AmenaPolis" << 0 << QString(141, 'a') << "Sobran 1 caracteres" << 140;
}

void TstPrincipal::contador()
{
    QFETCH(QString, compania);
    QFETCH(int, remitente);
    QFETCH(QString, texto);
    QFETCH(QString, panel);
    QFETCH(int, maximo);
    arrancar();
    // The sender is set before the operator, so the count triggered by the text below already uses
    // both.
    w->estado().correo_remitente = QString(remitente, QLatin1Char('r'));
    w->ponerCompania(compania);
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))
        ->setPlainText(texto); // its change event counts
    // Panel 1 is the counter text in the status bar.
    QCOMPARE(w->panel(1), panel);
    auto *memo = w->findChild<MemoEdit *>(QStringLiteral("Memo1"));
    // Text already in the box is never cut by the limit.
    QCOMPARE(memo->toPlainText(), texto);
    // What is typed stops at it.
    memo->clear();
    // Typing one more than the limit proves the last key is refused: the box keeps exactly
    // `maximo` characters.
    QTest::keyClicks(memo, QString(maximo + 1, QLatin1Char('x')));
    QCOMPARE(memo->toPlainText(), QString(maximo, QLatin1Char('x')));
}

void TstPrincipal::contadorNoSigueAlCambioDeCompania()
{
    arrancar();
    w->ponerCompania(QStringLiteral("MoviStar"));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QString(150, 'a'));
    // 156 - 150 = 6 under MoviStar.
    QCOMPARE(w->panel(1), QStringLiteral("Faltan 6 caracteres"));
    // A new operator alone does not recount; the panel keeps the MoviStar figure until the message
    // box reacts to a key.
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->setEditText(QStringLiteral("AmenaPolis"));
    QCOMPARE(w->panel(1), QStringLiteral("Faltan 6 caracteres"));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setFocus();
    // Any key in the box recounts against the AmenaPolis limit of 140: 150 - 140 = 10 over.
    QTest::keyClick(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), Qt::Key_End);
    QCOMPARE(w->panel(1), QStringLiteral("Sobran 10 caracteres"));
}

void TstPrincipal::memoCuentaSaltosDobles()
{
    arrancar();
    // A 146-character sender leaves a limit of 10.
    w->estado().correo_remitente = QString(146, QLatin1Char('r'));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setFocus();
    QTest::keyClicks(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), QStringLiteral("abcd"));
    QTest::keyClick(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), Qt::Key_Return);
    // The "XY" are the refused keys: the box is already full when they arrive.
    QTest::keyClicks(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), QStringLiteral("efghXY"));
    // 4 + a break counted as 2 + 4 fill the box; the rest is refused.
    QCOMPARE(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->toPlainText(),
             QStringLiteral("abcd\nefgh"));
    // The panel counts 8 letters against the limit of 10, leaving 2, while typing counted the
    // break as 2 and stopped at 10.
    QCOMPARE(w->panel(1), QStringLiteral("Faltan 2 caracteres"));
    // Pasting keeps only what fits.
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->clear();
    QTest::keyClicks(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), QStringLiteral("abcdefg"));
    // After 7 typed letters the limit of 10 still holds: "1" makes 8, the break counts 2 to reach
    // 10, and "2345" is dropped.
    QApplication::clipboard()->setText(QStringLiteral("1\n2345"));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->paste();
    QCOMPARE(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->toPlainText(),
             QStringLiteral("abcdefg1\n"));
}

void TstPrincipal::remitenteLargoNoLimita()
{
    arrancar();
    // 156 - 156 leaves a limit of zero; the expected text shows typing is not stopped then.
    w->estado().correo_remitente = QString(156, QLatin1Char('r'));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setFocus();
    QTest::keyClicks(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), QStringLiteral("hola"));
    QCOMPARE(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->toPlainText(),
             QStringLiteral("hola"));
    // The counter still reports the excess over zero.
    QCOMPARE(w->panel(1), QStringLiteral("Sobran 4 caracteres"));
}

void TstPrincipal::filtroDeTeclas_data()
{
    QTest::addColumn<QString>("compania");
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("resultado");
    // The phone filter passes digits only, so "+", the space and "a" go.
    QTest::newRow("phone: letters, spaces and plus dropped") << "MoviStar"
                                                             << "+34 6a00"
                                                             << "34600";
    // The operator name is matched without regard to case, and a phone number stops at nine
    // digits.
    QTest::newRow("phone: a tenth digit refused") << "airtel"
                                                  << "6001234567"
                                                  << "600123456";
    QTest::newRow("phone also for AmenaPolis") << "AmenaPolis"
                                               << "65x0"
                                               << "650";
    QTest::newRow("mail: every character passes") << "Sin Compañia"
                                                  << "ana+1@ex.org x"
                                                  << "ana+1@ex.org x";
    // "Elige Compañia..." is the prompt with no operator picked; it is treated as mail, with no
    // limit on typing.
    QTest::newRow("mail: no length limit")
        << "Elige Compañia..." << QString(60, 'm') << QString(60, 'm');
}

void TstPrincipal::filtroDeTeclas()
{
    QFETCH(QString, compania);
    QFETCH(QString, tecleado);
    QFETCH(QString, resultado);
    arrancar();
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->setEditText(compania);
    // Set so the test can show that typing clears it.
    w->de_listin = 1;
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setFocus();
    QTest::keyClicks(w->findChild<LineEdit *>(QStringLiteral("Edit1")), tecleado);
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(), resultado);
    // Any accepted key typed into the recipient box clears `de_listin`.
    QCOMPARE(w->de_listin, quint8(0));
}

void TstPrincipal::filtroNoCortaLoEscrito()
{
    arrancar();
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setFocus();
    QTest::keyClicks(w->findChild<LineEdit *>(QStringLiteral("Edit1")),
                     QStringLiteral("maria@ejemplo.es"));
    // Switching to a phone operator does not filter or cut what is already in the box.
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->setEditText(QStringLiteral("MoviStar"));
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(),
             QStringLiteral("maria@ejemplo.es"));
    // A digit the phone filter allows is still refused while the text is past nine characters.
    QTest::keyClicks(w->findChild<LineEdit *>(QStringLiteral("Edit1")), QStringLiteral("7"));
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(),
             QStringLiteral("maria@ejemplo.es"));
    // Deleting still works in that state.
    QTest::keyClick(w->findChild<LineEdit *>(QStringLiteral("Edit1")), Qt::Key_Backspace);
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(),
             QStringLiteral("maria@ejemplo.e"));
}

// Tab and Shift+Tab leave the recipient box whatever it takes; Enter and Esc pass its filter.
void TstPrincipal::teclasDeVentanaPasan_data()
{
    QTest::addColumn<QString>("compania");
    QTest::newRow("phone number") << "MoviStar";
    QTest::newRow("mail address") << "Sin Compañia";
}

void TstPrincipal::teclasDeVentanaPasan()
{
    QFETCH(QString, compania);
    arrancar();
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->setEditText(compania);
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setFocus();
    QTest::keyClicks(w->findChild<LineEdit *>(QStringLiteral("Edit1")), QStringLiteral("6"));
    // Set after the typing so that only the Tab below could clear it.
    w->de_listin = 1;
    QTest::keyClick(w->findChild<LineEdit *>(QStringLiteral("Edit1")), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), w->findChild<MemoEdit *>(QStringLiteral("Memo1")));
    // Moving through the box is not typing into it.
    QCOMPARE(w->de_listin, quint8(1));
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setFocus();
    QTest::keyClick(w->findChild<LineEdit *>(QStringLiteral("Edit1")), Qt::Key_Backtab,
                    Qt::ShiftModifier);
    QTRY_VERIFY(QApplication::focusWidget() == w->findChild<QComboBox *>(QStringLiteral("Combo")) ||
                w->findChild<QComboBox *>(QStringLiteral("Combo"))
                    ->isAncestorOf(QApplication::focusWidget()));
    // The filter lets Enter and Esc through to the window: nothing is typed, nothing dropped.
    QChar enter(QLatin1Char('\r'));
    QChar esc(0x1b);
    // `Edit1KeyPress` takes the character by reference; these checks show neither key was changed,
    // so neither was dropped.
    w->Edit1KeyPress(enter);
    w->Edit1KeyPress(esc);
    QCOMPARE(enter, QLatin1Char('\r'));
    QCOMPARE(esc, QChar(0x1b));
    // Only the "6" typed earlier is in the box.
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(), QStringLiteral("6"));
}

// A paste keeps what the key filter lets through, cut to the box's limit.
void TstPrincipal::pegadoFiltrado_data()
{
    QTest::addColumn<QString>("compania");
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("pegado");
    QTest::addColumn<QString>("resultado");
    QTest::newRow("phone: letters and signs dropped") << "MoviStar"
                                                      << ""
                                                      << "+34 600-11a2"
                                                      << "34600112";
    // The nine-character limit counts the text already there: "60" leaves room for seven pasted
    // digits.
    QTest::newRow("phone: cut to nine") << "Airtel"
                                        << "60"
                                        << "0123456789"
                                        << "600123456";
    // With nine digits already there, nothing is pasted.
    QTest::newRow("phone: a full box takes nothing") << "AmenaPolis"
                                                     << "600123456"
                                                     << "7"
                                                     << "600123456";
    // A paste with nothing that passes the filter leaves the box as it was.
    QTest::newRow("phone: only letters, nothing") << "MoviStar"
                                                  << "6"
                                                  << "abc"
                                                  << "6";
    // The rule follows Windows-1252: "Ω" has no place in it and is dropped, while the Latin-1
    // characters around it stay.
    QTest::newRow("mail: everything Windows-1252 holds") << "Sin Compañia"
                                                         << ""
                                                         << "ana+1@ex.es Ω"
                                                         << "ana+1@ex.es ";
}

void TstPrincipal::pegadoFiltrado()
{
    QFETCH(QString, compania);
    QFETCH(QString, antes);
    QFETCH(QString, pegado);
    QFETCH(QString, resultado);
    arrancar();
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->setEditText(compania);
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setFocus();
    QTest::keyClicks(w->findChild<LineEdit *>(QStringLiteral("Edit1")), antes);
    QApplication::clipboard()->setText(pegado);
    // Ctrl+V, then the edit menu's paste, which takes no key at all.
    QTest::keyClick(w->findChild<LineEdit *>(QStringLiteral("Edit1")), Qt::Key_V,
                    Qt::ControlModifier);
    // The keyboard shortcut path.
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(), resultado);
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(antes);
    // `end(false)` puts the cursor at the end without selecting, so the paste appends as the typed
    // text did.
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->end(false);
    // `paste()` is called directly, with no key event, and must be filtered the same way.
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->paste();
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(), resultado);
}

// Typing into the operator box, as keys reach it, forgets the picked phone book entry.
void TstPrincipal::escribirEnCompaniaOlvidaListin()
{
    arrancar();
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->setFocus();
    // Set so its clearing shows the keys reached the box.
    w->de_listin = 1;
    QTest::keyClicks(w->findChild<QComboBox *>(QStringLiteral("Combo")), QStringLiteral("x"));
    QVERIFY(w->findChild<QComboBox *>(QStringLiteral("Combo"))
                ->currentText()
                .endsWith(QLatin1Char('x')));
    QCOMPARE(w->de_listin, quint8(0));
}

// Enter on a focused push button presses it, as Space does.
void TstPrincipal::enterPulsaBoton()
{
    arrancar();
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("ana@ex.es"));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("hola"));
    // Borrar clears both boxes, which makes it easy to see the press.
    w->findChild<QPushButton *>(QStringLiteral("Borrar"))->setFocus();
    QTest::keyClick(w->findChild<QPushButton *>(QStringLiteral("Borrar")), Qt::Key_Return);
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(), QString());
    QCOMPARE(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->toPlainText(), QString());
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("otra vez"));
    w->findChild<QPushButton *>(QStringLiteral("Borrar"))->setFocus();
    // The keypad Enter is a different key from Return and must press the button too.
    QTest::keyClick(w->findChild<QPushButton *>(QStringLiteral("Borrar")), Qt::Key_Enter,
                    Qt::KeypadModifier);
    QCOMPARE(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->toPlainText(), QString());
}

void TstPrincipal::rotulo_data()
{
    QTest::addColumn<QString>("compania");
    QTest::addColumn<QString>("etiqueta");
    QTest::addColumn<bool>("almacenar");
    // AmenaPolis is the operator under which storing is disabled; the other rows enable it.
    QTest::newRow("AmenaPolis") << "AmenaPolis"
                                << "Numero de telefono" << false;
    QTest::newRow("Sin Compañia") << "Sin Compañia"
                                  << "Dirección Correo" << true;
    QTest::newRow("MoviStar") << "MoviStar"
                              << "Numero de telefono" << true;
    QTest::newRow("Airtel") << "Airtel"
                            << "Numero de telefono" << true;
}

void TstPrincipal::rotulo()
{
    QFETCH(QString, compania);
    QFETCH(QString, etiqueta);
    QFETCH(bool, almacenar);
    arrancar();
    // Pick from the list as a user would, after a different operator.
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->setEditText(QStringLiteral("AmenaPolis"));
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->setEditText(QStringLiteral("Sin Compañia"));
    w->de_listin = 1;
    // The row's operator must be one of the list's items.
    const int indice = w->findChild<QComboBox *>(QStringLiteral("Combo"))->findText(compania);
    QVERIFY(indice >= 0);
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->setCurrentIndex(indice);
    // `setCurrentIndex` alone is not a user pick; emitting `activated` runs the same handler a
    // click in the list would.
    emit w->findChild<QComboBox *>(QStringLiteral("Combo"))->activated(indice);
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Label1"))->text(), etiqueta);
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("Almacenar"))->isEnabled(), almacenar);
    QCOMPARE(w->findChild<QAction *>(QStringLiteral("MAM"))->isEnabled(), almacenar);
    // Picking an operator clears the phone book flag.
    QCOMPARE(w->de_listin, quint8(0));
    // The hint text depends only on whether the label says phone number or mail address.
    const QString pista =
        etiqueta == QLatin1String("Numero de telefono")
            ? QStringLiteral("|Numero de telefono a quien quiere enviar el mensaje")
            : QStringLiteral("|Correo electronico del destinatario");
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->property("pulsaraHint").toString(),
             pista);
}

void TstPrincipal::rotuloAlEscribirCompania()
{
    arrancar();
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->setFocus();
    w->findChild<QComboBox *>(QStringLiteral("Combo"))->lineEdit()->selectAll();
    w->de_listin = 1;
    // "amenapoli" names no operator yet, so storing stays enabled; the typing also clears the
    // phone book flag.
    QTest::keyClicks(w->findChild<QComboBox *>(QStringLiteral("Combo"))->lineEdit(),
                     QStringLiteral("amenapoli"));
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("Almacenar"))->isEnabled());
    QCOMPARE(w->de_listin, quint8(0));
    // The extra "s" makes "amenapolis", which matches AmenaPolis regardless of case, so storing is
    // disabled and the label switches right away.
    QTest::keyClicks(w->findChild<QComboBox *>(QStringLiteral("Combo"))->lineEdit(),
                     QStringLiteral("s"));
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("Almacenar"))->isEnabled());
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Numero de telefono"));
}

void TstPrincipal::borrar()
{
    arrancar();
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("600000000"));
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("hola"));
    // Set so the test can show that Borrar keeps it.
    w->de_listin = 1;
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Borrar")), Qt::LeftButton);
    QVERIFY(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text().isEmpty());
    QVERIFY(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->toPlainText().isEmpty());
    QCOMPARE(w->panel(1), QStringLiteral("Faltan 156 caracteres"));
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget *>(w->findChild<LineEdit *>(QStringLiteral("Edit1"))));
    // Clearing is not typing, so the phone book flag survives Borrar.
    QCOMPARE(w->de_listin, quint8(1));
}

void TstPrincipal::rotacion()
{
    // The store's contents do not matter here, only its size, which gives 3 messages as in the
    // startup rows.
    test::writeFile(m_dir->filePath("almacen.txt"), QByteArray(636, 0));
    arrancar();
    TVModulos &m = m_p->modulos;
    // Stopped so that only the direct calls below move the rotation.
    m.Timer.stop();
    w->setPanel(0, QStringLiteral("Conectado"));
    // The first phase writes the stored-message count and moves `timerTag` to 1.
    m.TimerTimer();
    QCOMPARE(w->panel(0), QStringLiteral("Tienes 3 mensaje(s) almacenado(s)."));
    QCOMPARE(m.timerTag, 1);
    // No recipient from the phone book: the second phase leaves the panel alone.
    w->setPanel(0, QStringLiteral("Terminado"));
    // The second phase sets `timerTag` back to 0.
    m.TimerTimer();
    QCOMPARE(w->panel(0), QStringLiteral("Terminado"));
    QCOMPARE(m.timerTag, 0);
    // Runs the first phase again so the next call is the second phase, now with a phone book
    // recipient.
    m.TimerTimer();
    w->de_listin = 1;
    w->nombre_destinatario = QStringLiteral("Ana");
    // With `de_listin` set and a name, the second phase writes it to the panel.
    m.TimerTimer();
    QCOMPARE(w->panel(0), QStringLiteral("Mensaje para Ana"));
    QCOMPARE(m.timerTag, 0);
}

void TstPrincipal::rotacionConTemporizador()
{
    arrancar();
    // With the real timer running, an empty panel is filled by the rotation without any direct
    // call.
    w->setPanel(0, QString());
    QTRY_COMPARE(w->panel(0), QStringLiteral("Tienes 0 mensaje(s) almacenado(s)."));
}

void TstPrincipal::pistas()
{
    arrancar();
    m_p->modulos.Timer.stop();
    QSignalSpy escrito(w->findChild<QLabel *>(QStringLiteral("Panel0")),
                       &QObject::objectNameChanged);
    // Hovering a control puts its hint in panel 0; `QTRY_` waits for the hover event.
    QTest::mouseMove(w->findChild<QToolButton *>(QStringLiteral("Boton2")), QPoint(10, 10));
    QTRY_COMPARE(w->panel(0), QStringLiteral("Enviar Mensaje"));
    QTest::mouseMove(w->findChild<MemoEdit *>(QStringLiteral("Memo1")), QPoint(20, 20));
    QTRY_COMPARE(w->panel(0), QStringLiteral("Cuerpo del Mensaje"));
    QTest::mouseMove(w->findChild<QLabel *>(QStringLiteral("Label1")), QPoint(2, 2));
    QTRY_COMPARE(w->panel(0), QString());
    // Between two places without a hint nothing is written: a rotation text stands.
    w->setPanel(0, QStringLiteral("Tienes 0 mensaje(s) almacenado(s)."));
    // Neither this spot nor Label3 has a hint, so the rotation text put there above must stay.
    QTest::mouseMove(w->centralWidget(), QPoint(200, 150));
    QTest::mouseMove(w->findChild<QLabel *>(QStringLiteral("Label3")), QPoint(2, 2));
    // A short wait gives any late hover event time to arrive before the check.
    QTest::qWait(20);
    QCOMPARE(w->panel(0), QStringLiteral("Tienes 0 mensaje(s) almacenado(s)."));
    QTest::mouseMove(w->findChild<QComboBox *>(QStringLiteral("Combo")), QPoint(10, 10));
    QTRY_COMPARE(w->panel(0), QStringLiteral("Compañia de Telefono Movil"));
    // A menu opened from the keyboard empties the panel, the pointer still resting on a
    // control with a hint that the menu does not cover.
    QTest::mouseMove(w->findChild<MemoEdit *>(QStringLiteral("Memo1")),
                     QPoint(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->width() - 4,
                            w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->height() - 4));
    QTRY_COMPARE(w->panel(0), QStringLiteral("Cuerpo del Mensaje"));
    // Alt+M opens a menu from the keyboard while the pointer stays on the message box.
    QTest::keyClick(w, Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    // Makes sure the pointer is outside the menu, so the empty panel comes from the menu opening
    // and not from leaving the box.
    QVERIFY(!QApplication::activePopupWidget()->geometry().contains(QCursor::pos()));
    QTRY_COMPARE(w->panel(0), QString());
    QTest::qWait(20);
    QCOMPARE(w->panel(0), QString());
    // Closed so the popup does not remain open into the next test's startup.
    QApplication::activePopupWidget()->close();
}

void TstPrincipal::resaltado()
{
    arrancar();
    // The highlight is checked against fixed values, so changing `kResaltado` breaks this line as
    // well.
    const QColor resaltado = colores::aQColor(colores::kResaltado);
    QCOMPARE(resaltado, QColor(221, 238, 255));
    QTRY_COMPARE(
        w->findChild<QComboBox *>(QStringLiteral("Combo"))->palette().color(QPalette::Base),
        resaltado);
    w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->setFocus();
    QTRY_COMPARE(w->findChild<MemoEdit *>(QStringLiteral("Memo1"))->palette().color(QPalette::Base),
                 resaltado);
    // Leaving a control gives it back the application's base colour.
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->palette().color(QPalette::Base),
             QApplication::palette().color(QPalette::Base));
    // Entering the message box counts.
    QCOMPARE(w->panel(1), QStringLiteral("Faltan 156 caracteres"));
}

void TstPrincipal::colorFondo()
{
    arrancar();
    QCOMPARE(w->color(), 12639424);
    QCOMPARE(w->palette().color(QPalette::Window), QColor(192, 220, 192));
    QColor preset;
    // The handler runs on the next modal dialog, the colour picker opened by the action below, and
    // records what it opened at.
    test::onNextModal(w, [&](QWidget *d) {
        auto *dialogo = qobject_cast<QColorDialog *>(d);
        preset = dialogo->currentColor();
        dialogo->setCurrentColor(QColor(10, 20, 30));
        dialogo->accept();
    });
    w->findChild<QAction *>(QStringLiteral("ColorFondo1"))->trigger();
    // The first opening starts at black, not at the window's colour.
    QCOMPARE(preset, QColor(Qt::black));
    // 10, 20 and 30 packed with red lowest.
    QCOMPARE(w->color(), 10 | (20 << 8) | (30 << 16));
    QCOMPARE(w->palette().color(QPalette::Window), QColor(10, 20, 30));
    // The dialog opens at the colour last chosen in it; cancelling changes nothing.
    test::onNextModal(w, [&](QWidget *d) {
        auto *dialogo = qobject_cast<QColorDialog *>(d);
        preset = dialogo->currentColor();
        dialogo->setCurrentColor(Qt::red);
        dialogo->reject();
    });
    // The window's colour is reset, yet the dialog below still opens at the colour last accepted
    // in it.
    w->setColor(12639424);
    w->findChild<QAction *>(QStringLiteral("ColorFondo1"))->trigger();
    QCOMPARE(preset, QColor(10, 20, 30));
    QCOMPARE(w->color(), 12639424);
    // The cancelled red is forgotten: the next opening is back at the accepted colour.
    test::onNextModal(w, [&](QWidget *d) {
        auto *dialogo = qobject_cast<QColorDialog *>(d);
        preset = dialogo->currentColor();
        dialogo->reject();
    });
    w->findChild<QAction *>(QStringLiteral("ColorFondo1"))->trigger();
    QCOMPARE(preset, QColor(10, 20, 30));
}

void TstPrincipal::bandeja()
{
    arrancar();
    TrayIcon *icono = w->findChild<TrayIcon *>(QStringLiteral("icono"));
    // -1 means the icon is not animating.
    QCOMPARE(icono->frame(), -1);
    icono->setAnimated(true);
    QCOMPARE(icono->frame(), 0);
    // The animation runs up to frame 5 and wraps to 0.
    QTRY_COMPARE(icono->frame(), 5);
    QTRY_COMPARE(icono->frame(), 0);
    icono->setAnimated(false);
    QCOMPARE(icono->frame(), -1);
    // A double-click on the icon brings back a hidden window.
    w->hide();
    // Emitted directly to act as the user's double-click on the icon.
    emit icono->systemTrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY(w->isVisible());
    // Without a tray, minimising must not hide the window: nothing could bring it back.
    w->showMinimized();
    QTest::qWait(20);
    QVERIFY(w->isVisible());
}

void TstPrincipal::cierreSinConexionNoPregunta()
{
    arrancar();
    test::BoxAnswerer cajas;
    // With no connection open, the close is accepted and no box is shown.
    QVERIFY(w->close());
    QVERIFY(cajas.seen.isEmpty());
    QVERIFY(!w->isVisible());
}

void TstPrincipal::cierreConFicheroQueNoSeGraba_data()
{
    QTest::addColumn<QString>("fichero");
    QTest::addColumn<QString>("que");
    QTest::addColumn<bool>("salir");
    // Each file is tried with both answers, giving four rows.
    for (const bool salir : {true, false}) {
        const char *como = salir ? "Yes leaves" : "No goes back";
        QTest::addRow("nombres.txt, %s", como)
            << QStringLiteral("nombres.txt") << QStringLiteral("el listín telefónico") << salir;
        QTest::addRow("sms.ini, %s", como)
            << QStringLiteral("sms.ini") << QStringLiteral("la configuración") << salir;
    }
}

// A file that cannot be written at the close (here a folder stands where it goes) is told,
// with the reason, and the user chooses: leave without it, or go back to the program.
void TstPrincipal::cierreConFicheroQueNoSeGraba()
{
    QFETCH(QString, fichero);
    QFETCH(QString, que);
    QFETCH(bool, salir);
    arrancar();
    // An edit to save.
    w->listin().insertar_entrada(TEntrada::crear(QStringLiteral("Ana"), QStringLiteral("600000001"),
                                                 QStringLiteral("MoviStar")));
    // A folder where the file should be makes the save on close fail.
    QVERIFY(QDir(m_dir->path()).mkdir(fichero));
    // Every box shown is answered with the row's button and recorded.
    test::BoxAnswerer cajas(salir ? QMessageBox::Yes : QMessageBox::No);
    QCOMPARE(w->close(), salir);
    QCOMPARE(cajas.seen.size(), 1);
    // The text names what was being saved and the file, and its reason comes after "(".
    QVERIFY2(cajas.seen[0].text.startsWith(
                 QStringLiteral("No se ha podido grabar %1 en \"%2\" (").arg(que, fichero)),
             qPrintable(cajas.seen[0].text));
    QVERIFY(
        cajas.seen[0].text.endsWith(QStringLiteral("¿Quieres salir del programa sin grabarlo?")));
    // No is the default, so pressing Enter keeps the program open.
    QCOMPARE(cajas.seen[0].defaultButton, QMessageBox::No);
    QCOMPARE(w->isVisible(), !salir);
    if (salir)
        return;
    // Once the file can be written again, the close goes through without a question.
    QVERIFY(QDir(m_dir->filePath(fichero)).removeRecursively());
    cajas.seen.clear();
    QVERIFY(w->close());
    QVERIFY(cajas.seen.isEmpty());
    // The close this time saved the file where the folder stood.
    QVERIFY(QFileInfo(m_dir->filePath(fichero)).isFile());
}

// Generates `main`, which builds the application object and runs every private slot above as a
// test.
QTEST_MAIN(TstPrincipal)
#include "tst_principal.moc"
