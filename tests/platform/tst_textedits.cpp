/*
 * Exercises the text widgets and message-box helpers. LineEdit and MemoEdit drop typed or pasted
 * characters that Windows-1252 cannot hold and honour a typing limit. The boxes functions turn
 * file names into titles and error texts into displayed sentences, and runHandler turns a thrown
 * error into a critical box. Tests that open a modal box queue a callback beforehand so it can
 * read and close the box; test::answerNextBox plays that part for the handler test and must be
 * armed again before each box.
 */
#include "TestSupport.h"

#include "platform/HandlerGuard.h"
#include "platform/IoError.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace pulsara;

class TstTextEdits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    void lineaRechazaLoQueNoCabe();
    void lineaPegado();
    void lineaSinCorteDeQt();
    void botonesEnEspanol();
    void memoTecleado();
    void titulo_data();
    void titulo();
    void textoDeError_data();
    void textoDeError();
    void guardiaMuestraElError();
};

// Types one character the way a keyboard does, including those outside ASCII.
static void teclear(QWidget *w, const QString &texto)
{
    // Each QChar goes as its own click with Qt::Key_unknown and the character as text, so the
    // widget's input filter sees characters such as Ω that have no key of their own.
    for (QChar c : texto)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void TstTextEdits::lineaRechazaLoQueNoCabe()
{
    LineEdit e;
    e.show();
    teclear(&e, QStringLiteral("añΩ€b"));
    // Only Ω is refused, leaving four characters.
    QCOMPARE(e.text(), QStringLiteral("añ€b"));
    e.setTypingLimit(5);
    // With four characters in and a limit of 5, c takes the last place and d is refused.
    teclear(&e, QStringLiteral("cd"));
    QCOMPARE(e.text(), QStringLiteral("añ€bc"));
    // Text put in by the program is not cut, and deleting still works.
    e.setText(QStringLiteral("0123456789"));
    // At 10 characters against a limit of 5, the typed x is refused; Backspace then takes the text
    // from 10 to 9.
    teclear(&e, QStringLiteral("x"));
    QCOMPARE(e.text(), QStringLiteral("0123456789"));
    QTest::keyClick(&e, Qt::Key_Backspace);
    QCOMPARE(e.text(), QStringLiteral("012345678"));
}

void TstTextEdits::lineaPegado()
{
    LineEdit e;
    e.show();
    // What Windows-1252 cannot hold is left out of a paste; the rest goes in.
    QApplication::clipboard()->setText(QStringLiteral("Ωmega"));
    e.paste();
    // Only the Ω is dropped, so the four letters after it still go in.
    QCOMPARE(e.text(), QStringLiteral("mega"));
    e.clear();
    QApplication::clipboard()->setText(QStringLiteral("omega"));
    e.paste();
    QCOMPARE(e.text(), QStringLiteral("omega"));
    // A paste is cut to the typing limit, and the cursor ends after what went in.
    e.setTypingLimit(7);
    e.setCursorPosition(1);
    // With "omega" in and a limit of 7 there is room for 2, so only "om" goes in at position 1:
    // "o" + "om" + "mega" gives "oommega", and the cursor lands at 1 + 2 = 3.
    e.paste();
    QCOMPARE(e.text(), QStringLiteral("oommega"));
    QCOMPARE(e.cursorPosition(), 3);
}

// Qt's default cut at 32,767 characters does not apply: long text comes back whole.
void TstTextEdits::lineaSinCorteDeQt()
{
    LineEdit e;
    const QString largo(70000, QLatin1Char('x'));
    e.setText(largo);
    QCOMPARE(e.text(), largo);
    // The cast calls QLineEdit's own setText, so getting 70,001 characters back shows the limit is
    // lifted for the widget itself, not only through LineEdit's setText.
    static_cast<QLineEdit &>(e).setText(largo + QLatin1Char('y'));
    QCOMPARE(e.text().size(), largo.size() + 1);
}

// Qt's own buttons speak Spanish; the program's texts stay as they are.
void TstTextEdits::botonesEnEspanol()
{
    QList<QStringList> vistos;
    for (const auto botones : {QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No),
                               QMessageBox::StandardButtons(QMessageBox::Ok)}) {
        // Queued before boxes::show, the zero-delay timer fires inside the box's own event loop,
        // while the box is the active modal widget.
        QTimer::singleShot(0, qApp, [&] {
            auto *caja = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // If no box is up, nothing is recorded, and the count check below fails.
            if (!caja)
                return;
            QStringList textos{caja->windowTitle(), caja->text()};
            for (QAbstractButton *b : caja->buttons())
                textos << b->text().remove(QLatin1Char('&'));
            vistos << textos;
            // Clicking a button ends the box's loop so boxes::show returns; without it the test
            // would block there.
            caja->buttons().constLast()->click();
        });
        boxes::show(nullptr, QStringLiteral("¿Seguro?"), QStringLiteral("Información del Programa"),
                    QMessageBox::Information, botones);
    }
    QCOMPARE(vistos.size(), 2);
    // The title is read first and the text second, so boxes::show takes the text as its second
    // argument and the title as its third.
    QCOMPARE(vistos[0].mid(0, 2), (QStringList{"Información del Programa", "¿Seguro?"}));
    QVERIFY2(vistos[0].contains(QStringLiteral("Sí")), qPrintable(vistos[0].join('|')));
    QVERIFY(vistos[0].contains(QStringLiteral("No")));
    QVERIFY2(vistos[1].contains(QStringLiteral("Aceptar")), qPrintable(vistos[1].join('|')));
}

void TstTextEdits::memoTecleado()
{
    MemoEdit m;
    m.show();
    teclear(&m, QStringLiteral("hΩola"));
    QCOMPARE(m.toPlainText(), QStringLiteral("hola"));
    QCOMPARE(m.lines(), QStringList{"hola"});
    QApplication::clipboard()->setText(QStringLiteral("\r\nΩ€\r\n"));
    m.paste();
    // The CR LF pairs become "\n", and Ω is dropped, so the paste adds "\n€\n".
    QCOMPARE(m.toPlainText(), QStringLiteral("hola\n€\n"));
    // The trailing newline adds no empty last line.
    QCOMPARE(m.lines(), (QStringList{"hola", "€"}));
    // That is 9 against 7 characters, because each newline counts as two: 4 + 2 + 1 + 2.
    QCOMPARE(MemoEdit::measuredLength(m.toPlainText()), 9);
    m.clear();
    QVERIFY(m.lines().isEmpty());
}

void TstTextEdits::titulo_data()
{
    QTest::addColumn<QString>("fichero");
    QTest::addColumn<QString>("titulo");
    // Directory and extension are dropped, the first letter is kept as stored and the rest is
    // lowered, so "/opt/PULSARA.exe" gives a capital P followed by lower case.
    QTest::newRow("lower case stays") << "/usr/bin/pulsara"
                                      << "pulsara";
    QTest::newRow("first letter as stored") << "/opt/PULSARA.exe"
                                            << "Pulsara";
    QTest::newRow("the rest lowered") << "PulSara"
                                      << "Pulsara";
}

void TstTextEdits::titulo()
{
    QFETCH(QString, fichero);
    QFETCH(QString, titulo);
    QCOMPARE(boxes::titleFromFileName(fichero), titulo);
}

void TstTextEdits::textoDeError_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("mostrado");
    // A stop is added to the first line unless its last character sorts at or before '.': '2'
    // sorts after it and gets one, while '.', '\'' and '-' do not. An empty text stays empty.
    QTest::newRow("a full stop is added") << "File not found"
                                          << "File not found.";
    QTest::newRow("a digit sorts after the stop") << "I/O error 32"
                                                  << "I/O error 32.";
    QTest::newRow("already a stop") << "Hecho."
                                    << "Hecho.";
    QTest::newRow("a quote sorts before it") << "'' is not a valid integer value'"
                                             << "'' is not a valid integer value'";
    QTest::newRow("a dash sorts before it") << "a-"
                                            << "a-";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("the stop ends the first line") << "File access denied\n/home/ana/sms.ini"
                                                  << "File access denied.\n/home/ana/sms.ini";
    QTest::newRow("a first line with its stop") << "Hecho.\nsms.ini"
                                                << "Hecho.\nsms.ini";
}

void TstTextEdits::textoDeError()
{
    QFETCH(QString, texto);
    QFETCH(QString, mostrado);
    QCOMPARE(boxes::standardErrorText(texto), mostrado);
}

void TstTextEdits::guardiaMuestraElError()
{
    QWidget ventana;
    test::BoxSeen caja;
    // This arms an answer for the next box on ventana and records its title, text and icon in
    // caja.
    test::answerNextBox(&ventana, caja);
    bool siguio = false;
    // runHandler catches the IoError, shows it and returns normally, so the following line still
    // runs.
    runHandler(&ventana, [] { throw IoError(IoError::AccessDenied); });
    siguio = true;
    QVERIFY(siguio);
    QVERIFY(caja.seen);
    QCOMPARE(caja.text, QStringLiteral("File access denied."));
    QCOMPARE(caja.icon, QMessageBox::Critical);
    QCOMPARE(caja.title, boxes::applicationTitle());
    // The guard's nesting count is back to zero even though the handler left through an exception.
    QCOMPARE(HandlerGuard::depth(), 0);

    // Where the handler asks for it, the file the error concerns follows on a second line.
    test::answerNextBox(&ventana, caja);
    const auto denegado = [] {
        IoError e(IoError::AccessDenied);
        e.setFile(QStringLiteral("/datos/nombres.txt"));
        throw e;
    };
    // With ErrorFile::Named, the error's file follows on a second line; the stop still closes the
    // first line.
    runHandler(&ventana, denegado, ErrorFile::Named);
    QCOMPARE(caja.text, QStringLiteral("File access denied.\n/datos/nombres.txt"));
    // Each box needs a fresh answer, so the next call is armed again.
    test::answerNextBox(&ventana, caja);
    runHandler(&ventana, denegado);
    QCOMPARE(caja.text, QStringLiteral("File access denied."));
}

// QTEST_MAIN builds a QApplication, which the widgets, boxes and clipboard need.
QTEST_MAIN(TstTextEdits)
#include "tst_textedits.moc"
