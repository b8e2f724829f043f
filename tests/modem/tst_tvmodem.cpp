/*
 * Exercises the modem side of the TVModem dialog against a ModemManagerSimulado on a private bus,
 * which initTestCase creates once. init gives each test a fresh temporary folder. abrir builds the
 * dialog over that folder, picks ViaModem, shows it and waits for listaLeida, because the table
 * fills only after the list is read. Tests then inspect the table, the Aviso label and the
 * window's look. They press buttons by object name and read modem.ini back byte for byte, or check
 * that the folder stays empty. Focus order, accessible names and label buddies are checked from
 * the keyboard side.
 */
#include "ModemSimulado.h"
#include "TestSupport.h"

#include "modem/ArchivoModem.h"
#include "modem/ClienteModem.h"
#include "modem/TVModem.h"
#include "platform/TextEdits.h"
#include "security/Contrasenas.h"
#include "shell/Colores.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <memory>

using namespace pulsara;
using test::ModemManagerSimulado;

namespace
{

// Colour handed to the dialog; listaDeModems checks that the background equals colores::aQColor of
// it.
constexpr qint32 kColor = 0x00C0DCC0;

// Texts of row f, one per column, with an empty string for a cell that has no item, so blank cells
// still compare.
QStringList fila(const QTableWidget *t, int f)
{
    QStringList celdas;
    for (int c = 0; c < t->columnCount(); ++c)
        celdas << (t->item(f, c) ? t->item(f, c)->text() : QString());
    return celdas;
}

QStringList ficheros(const QString &carpeta)
{
    // Hidden entries are included, so nothing written in the folder, hidden or not, is missed.
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// The dialog "Vía de envío", its modem, against ModemManager on a private bus: its list, what
// "Aceptar" writes, that nothing else writes, its look, and its keyboard and screen-reader
// names.
class TstTVModem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void listaDeModems();
    void sinServicioLoDice();
    void aceptarGraba_data();
    void aceptarGraba();
    void cancelarNoGraba_data();
    void cancelarNoGraba();
    void prefijoNoValido();
    void ficheroDanadoSeMuestraYSeCorrige();
    void teclado();

    void pasarelaNoLeeNada();

private:
    // Opens the dialog in the test folder with the modem shown and waits until its list is
    // read.
    std::unique_ptr<TVModem> abrir();

    std::unique_ptr<test::BusPrivado> m_bus;
    // Recreated by init before each test, so every test starts with an empty folder and no
    // modem.ini.
    std::unique_ptr<QTemporaryDir> m_dir;
    ClienteModem m_cliente;
    ClienteTelefono m_telefonos;
    Contrasenas m_contrasenas;
};

void TstTVModem::initTestCase()
{
    m_bus = std::make_unique<test::BusPrivado>();
    QVERIFY(m_bus->ok());
    test::prepareApplication();
}

void TstTVModem::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

std::unique_ptr<TVModem> TstTVModem::abrir()
{
    auto d =
        std::make_unique<TVModem>(m_dir->path(), kColor, m_cliente, m_telefonos, m_contrasenas);
    // The spy is made before the radio is checked, so a read that ends during setChecked or show
    // is still counted.
    QSignalSpy leida(d.get(), &TVModem::listaLeida);
    test::control<QRadioButton>(&*d, "ViaModem")->setChecked(true);
    d->show();
    // The list is read once the dialog shows with the modem chosen.
    if (!leida.wait(20000))
        qWarning("the list was never read");
    return d;
}

void TstTVModem::listaDeModems()
{
    // A modem in state 2, with no operator and its own id, which modem.ini names so that choosing
    // by id can be checked.
    QJsonObject bloqueado =
        test::modem(QStringLiteral("Huawei"), QStringLiteral("E3372"), QString(), 31, 2);
    bloqueado[QStringLiteral("id")] = QStringLiteral("huawei-1");
    ModemManagerSimulado mm({test::modem(QStringLiteral("Quectel"), QStringLiteral("EC25"),
                                         QStringLiteral("Movistar"), 80),
                             bloqueado});
    QVERIFY(mm.listo());
    // modem.ini chooses the second modem by its id.
    test::writeFile(m_dir->filePath(archivo_modem::kFichero),
                    "[modem]\nusar=true\nmodem=huawei-1\nprefijo=+34\n");
    auto d = abrir();
    QTableWidget *t = test::control<QTableWidget>(&*d, "Modems");
    QCOMPARE(t->columnCount(), 5);
    QStringList titulos;
    for (int c = 0; c < t->columnCount(); ++c)
        titulos << t->horizontalHeaderItem(c)->text();
    QCOMPARE(titulos, QStringList({QStringLiteral("Fabricante"), QStringLiteral("Modelo"),
                                   QStringLiteral("Operador"), QStringLiteral("Señal"),
                                   QStringLiteral("Estado")}));
    QCOMPARE(t->rowCount(), 2);
    // Signal is shown as a percentage, and the state column uses the same texts as textoEstado.
    QCOMPARE(fila(t, 0), QStringList({QStringLiteral("Quectel"), QStringLiteral("EC25"),
                                      QStringLiteral("Movistar"), QStringLiteral("80 %"),
                                      QStringLiteral("Listo")}));
    QCOMPARE(fila(t, 1),
             QStringList({QStringLiteral("Huawei"), QStringLiteral("E3372"), QString(),
                          QStringLiteral("31 %"), QStringLiteral("Bloqueado por PIN")}));
    // The modem of "modem.ini" is the one chosen.
    QCOMPARE(t->currentRow(), 1);
    QVERIFY(test::control<QRadioButton>(&*d, "ViaModem")->isChecked());
    // An empty Aviso means the service was found.
    QCOMPARE(test::control<QLabel>(&*d, "Aviso")->text(), QString());
    // The program's look: its caption, its colour.
    QCOMPARE(d->windowTitle(), QStringLiteral("Vía de envío"));
    QCOMPARE(d->palette().color(d->backgroundRole()), colores::aQColor(kColor));
    QCOMPARE(test::control<QRadioButton>(&*d, "ViaModem")->text(), QStringLiteral("Módem"));
    // Reading the list writes nothing.
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)),
             QByteArray("[modem]\nusar=true\nmodem=huawei-1\nprefijo=+34\n"));
}

void TstTVModem::sinServicioLoDice()
{
    // No ModemManagerSimulado yet, so the read finds no service and Aviso says so.
    auto d = abrir();
    QCOMPARE(test::control<QLabel>(&*d, "Aviso")->text(),
             QStringLiteral("No se encuentra el servicio de módems "
                            "(ModemManager)"));
    QCOMPARE(test::control<QTableWidget>(&*d, "Modems")->rowCount(), 0);
    // The service comes up: "Actualizar" reads the list again.
    ModemManagerSimulado mm({test::modem(QStringLiteral("Sierra"), QStringLiteral("EM7455"),
                                         QStringLiteral("Orange"), 55)});
    QVERIFY(mm.listo());
    // The row count is checked right after the click, with no wait.
    test::control<QPushButton>(&*d, "Actualizar")->click();
    QCOMPARE(test::control<QTableWidget>(&*d, "Modems")->rowCount(), 1);
    QCOMPARE(test::control<QLabel>(&*d, "Aviso")->text(), QString());
}

void TstTVModem::aceptarGraba_data()
{
    QTest::addColumn<int>("fila");
    QTest::addColumn<bool>("usar");
    QTest::addColumn<QString>("prefijo");
    QTest::addColumn<QByteArray>("fichero");
    // Each row gives the table row to select, the way to choose, the prefix to type and the exact
    // modem.ini expected.
    QTest::newRow("el segundo, con otro prefijo")
        << 1 << true << QStringLiteral("+351")
        << QByteArray("[modem]\nusar=true\nmodem=dos\nprefijo=+351\n");
    // With ViaPasarela chosen, the selected modem's id is still saved, with usar=false.
    QTest::newRow("sin usarlo, prefijo de siempre")
        << 0 << false << QStringLiteral("+34")
        << QByteArray("[modem]\nusar=false\nmodem=uno\nprefijo=+34\n");
    // An empty prefix is accepted and written as an empty value.
    QTest::newRow("sin prefijo") << 0 << true << QString()
                                 << QByteArray("[modem]\nusar=true\nmodem=uno\nprefijo=\n");
}

void TstTVModem::aceptarGraba()
{
    QFETCH(int, fila);
    QFETCH(bool, usar);
    QFETCH(QString, prefijo);
    QFETCH(QByteArray, fichero);
    // The ids "uno" and "dos" are what modem.ini names, not the row numbers.
    QJsonObject uno = test::modem(QStringLiteral("A"), QStringLiteral("1"), QString(), 10);
    uno[QStringLiteral("id")] = QStringLiteral("uno");
    QJsonObject dos = test::modem(QStringLiteral("B"), QStringLiteral("2"), QString(), 20);
    dos[QStringLiteral("id")] = QStringLiteral("dos");
    ModemManagerSimulado mm({uno, dos});
    QVERIFY(mm.listo());
    auto d = abrir();
    QCOMPARE(test::control<LineEdit>(&*d, "Prefijo")->text(), QStringLiteral("+34")); // the default
    test::control<QTableWidget>(&*d, "Modems")->selectRow(fila);
    (usar ? test::control<QRadioButton>(&*d, "ViaModem")
          : test::control<QRadioButton>(&*d, "ViaPasarela"))
        ->setChecked(true);
    test::control<LineEdit>(&*d, "Prefijo")->setText(prefijo);
    // BitBtn1 is the accept button. It checks the prefix, writes modem.ini and closes the dialog
    // as accepted.
    test::control<QPushButton>(&*d, "BitBtn1")->click();
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)), fichero);
    // The dialog's ajustes match what was written.
    QCOMPARE(d->ajustes().usar(), usar);
    QCOMPARE(d->ajustes().prefijo, prefijo);
}

void TstTVModem::cancelarNoGraba_data()
{
    QTest::addColumn<bool>("esc");
    QTest::newRow("Cancelar") << false;
    QTest::newRow("Esc") << true;
}

void TstTVModem::cancelarNoGraba()
{
    QFETCH(bool, esc);
    ModemManagerSimulado mm({test::modem(QStringLiteral("A"), QStringLiteral("1"), QString(), 1)});
    QVERIFY(mm.listo());
    auto d = abrir();
    // Changing the way and typing a password must leave no trace once the dialog is left.
    test::control<QRadioButton>(&*d, "ViaServidor")->setChecked(true);
    test::control<LineEdit>(&*d, "Clave")->setText(QStringLiteral("secreto"));
    if (esc)
        QTest::keyClick(test::control<LineEdit>(&*d, "Prefijo"), Qt::Key_Escape);
    else
        test::control<QPushButton>(&*d, "BitBtn2")->click();
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(!d->isVisible());
    // Opening the dialog and leaving it writes nothing at all.
    QCOMPARE(ficheros(m_dir->path()), QStringList());
}

void TstTVModem::prefijoNoValido()
{
    auto d = abrir();
    // A bare "+" with no digits breaks the rule the box states.
    test::control<LineEdit>(&*d, "Prefijo")->setText(QStringLiteral("+"));
    test::BoxSeen visto;
    // answerNextBox dismisses the coming message box and records its text in visto.
    test::answerNextBox(d.get(), visto);
    test::control<QPushButton>(&*d, "BitBtn1")->click();
    QVERIFY(visto.seen);
    QCOMPARE(visto.text, QStringLiteral("El prefijo debe ser + y de 1 a 4 cifras, o nada"));
    // The dialog stays open for correction, and nothing is written.
    QVERIFY(d->isVisible());
    QCOMPARE(ficheros(m_dir->path()), QStringList());
}

void TstTVModem::ficheroDanadoSeMuestraYSeCorrige()
{
    // usar holds a value that is not a boolean.
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), "[modem]\nusar=quizá\n");
    // Built directly rather than with abrir, because the damaged file leaves the gateways chosen
    // and no list read would come.
    auto d =
        std::make_unique<TVModem>(m_dir->path(), kColor, m_cliente, m_telefonos, m_contrasenas);
    d->show();
    // An unreadable usar falls back to ViaPasarela.
    QVERIFY(test::control<QRadioButton>(&*d, "ViaPasarela")->isChecked());
    test::control<QPushButton>(&*d, "BitBtn1")->click();
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)),
             QByteArray("[modem]\nusar=false\nmodem=\nprefijo=+34\n"));
    // The file that Aceptar rewrote now reads without error.
    QCOMPARE(archivo_modem::leer(m_dir->filePath(archivo_modem::kFichero)).error, QString());
}

void TstTVModem::teclado()
{
    ModemManagerSimulado mm({test::modem(QStringLiteral("A"), QStringLiteral("1"), QString(), 1)});
    QVERIFY(mm.listo());
    auto d = abrir();
    // Focus and Tab checks need an active window.
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    // Tab reaches every control, in order.
    const QList<QWidget *> orden{
        test::control<QRadioButton>(&*d, "ViaModem"),  test::control<QTableWidget>(&*d, "Modems"),
        test::control<QPushButton>(&*d, "Actualizar"), test::control<LineEdit>(&*d, "Prefijo"),
        test::control<QPushButton>(&*d, "BitBtn1"),    test::control<QPushButton>(&*d, "BitBtn2")};
    test::control<QRadioButton>(&*d, "ViaModem")->setFocus();
    QStringList visitados;
    // One Tab per control, recording which control held focus before each press.
    for (int i = 0; i < orden.size(); ++i) {
        QWidget *foco = QApplication::focusWidget();
        QVERIFY(foco);
        visitados << foco->objectName();
        QTest::keyClick(foco, Qt::Key_Tab);
    }
    QStringList esperados;
    for (QWidget *w : orden)
        esperados << w->objectName();
    QCOMPARE(visitados, esperados);
    // A screen reader finds a name for each.
    for (QWidget *w : orden) {
        QString nombre = w->accessibleName();
        // A button's visible text counts as its name; other controls need accessibleName.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            nombre += b->text();
        QVERIFY2(!nombre.isEmpty(), qPrintable(w->objectName()));
    }
    // Labels lead to their controls.
    QCOMPARE(test::control<QLabel>(&*d, "Label1")->buddy(),
             test::control<QTableWidget>(&*d, "Modems"));
    QCOMPARE(test::control<QLabel>(&*d, "Label2")->buddy(),
             test::control<LineEdit>(&*d, "Prefijo"));
}

// The gateways chosen: opening the dialog reaches no bus, and shows the focus on the way
// chosen.
void TstTVModem::pasarelaNoLeeNada()
{
    ModemManagerSimulado mm({test::modem(QStringLiteral("A"), QStringLiteral("1"), QString(), 1)});
    QVERIFY(mm.listo());
    auto d =
        std::make_unique<TVModem>(m_dir->path(), kColor, m_cliente, m_telefonos, m_contrasenas);
    QSignalSpy leida(d.get(), &TVModem::listaLeida);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    // Lets queued events run, so a read queued by show would have started before the count is
    // checked.
    QTest::qWait(0);
    QCOMPARE(leida.size(), 0);
    QCOMPARE(test::control<QTableWidget>(&*d, "Modems")->rowCount(), 0);
    QCOMPARE(QApplication::focusWidget(), test::control<QRadioButton>(&*d, "ViaPasarela"));
    // Choosing the modem reads its list.
    test::control<QRadioButton>(&*d, "ViaModem")->setChecked(true);
    QVERIFY(leida.wait(20000));
    QCOMPARE(test::control<QTableWidget>(&*d, "Modems")->rowCount(), 1);
}

QTEST_MAIN(TstTVModem)
#include "tst_tvmodem.moc"
