#include "ModemSimulado.h"
#include "TestSupport.h"

#include "modem/ArchivoModem.h"
#include "modem/ClienteModem.h"
#include "modem/TVModem.h"
#include "platform/TextEdits.h"
#include "shell/Colores.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <memory>

using namespace pulsara;

// The window's controls, by their object names.
QLabel *Label1(const QObject *v)
{
    return test::control<QLabel>(v, "Label1");
}

QLabel *Label2(const QObject *v)
{
    return test::control<QLabel>(v, "Label2");
}

QLabel *Aviso(const QObject *v)
{
    return test::control<QLabel>(v, "Aviso");
}

QTableWidget *Modems(const QObject *v)
{
    return test::control<QTableWidget>(v, "Modems");
}

QPushButton *Actualizar(const QObject *v)
{
    return test::control<QPushButton>(v, "Actualizar");
}

QCheckBox *Usar(const QObject *v)
{
    return test::control<QCheckBox>(v, "Usar");
}

LineEdit *Prefijo(const QObject *v)
{
    return test::control<LineEdit>(v, "Prefijo");
}

QPushButton *BitBtn1(const QObject *v)
{
    return test::control<QPushButton>(v, "BitBtn1");
}

QPushButton *BitBtn2(const QObject *v)
{
    return test::control<QPushButton>(v, "BitBtn2");
}

using test::ModemManagerSimulado;

namespace
{

constexpr qint32 kColor = 0x00C0DCC0;

QStringList fila(const QTableWidget *t, int f)
{
    QStringList celdas;
    for (int c = 0; c < t->columnCount(); ++c)
        celdas << (t->item(f, c) ? t->item(f, c)->text() : QString());
    return celdas;
}

QStringList ficheros(const QString &carpeta)
{
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// The dialog "Módem" against ModemManager on a private bus: its list, what "Aceptar" writes,
// that nothing else writes, its look, and its keyboard and screen-reader names.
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

private:
    // Opens the dialog in the test folder and waits until its list is read.
    std::unique_ptr<TVModem> abrir();

    std::unique_ptr<test::BusPrivado> m_bus;
    std::unique_ptr<QTemporaryDir> m_dir;
    ClienteModem m_cliente;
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
    auto d = std::make_unique<TVModem>(m_dir->path(), kColor, m_cliente);
    QSignalSpy leida(d.get(), &TVModem::listaLeida);
    d->show();
    // The list is read once the dialog shows.
    if (!leida.wait(20000))
        qWarning("the list was never read");
    return d;
}

void TstTVModem::listaDeModems()
{
    QJsonObject bloqueado =
        test::modem(QStringLiteral("Huawei"), QStringLiteral("E3372"), QString(), 31, 2);
    bloqueado[QStringLiteral("id")] = QStringLiteral("huawei-1");
    ModemManagerSimulado mm({test::modem(QStringLiteral("Quectel"), QStringLiteral("EC25"),
                                         QStringLiteral("Movistar"), 80),
                             bloqueado});
    QVERIFY(mm.listo());
    test::writeFile(m_dir->filePath(archivo_modem::kFichero),
                    "[modem]\nusar=true\nmodem=huawei-1\nprefijo=+34\n");
    auto d = abrir();
    QTableWidget *t = Modems(d.get());
    QCOMPARE(t->columnCount(), 5);
    QStringList titulos;
    for (int c = 0; c < t->columnCount(); ++c)
        titulos << t->horizontalHeaderItem(c)->text();
    QCOMPARE(titulos, QStringList({QStringLiteral("Fabricante"), QStringLiteral("Modelo"),
                                   QStringLiteral("Operador"), QStringLiteral("Señal"),
                                   QStringLiteral("Estado")}));
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(fila(t, 0), QStringList({QStringLiteral("Quectel"), QStringLiteral("EC25"),
                                      QStringLiteral("Movistar"), QStringLiteral("80 %"),
                                      QStringLiteral("Listo")}));
    QCOMPARE(fila(t, 1),
             QStringList({QStringLiteral("Huawei"), QStringLiteral("E3372"), QString(),
                          QStringLiteral("31 %"), QStringLiteral("Bloqueado por PIN")}));
    // The modem of "modem.ini" is the one chosen.
    QCOMPARE(t->currentRow(), 1);
    QVERIFY(Usar(d.get())->isChecked());
    QCOMPARE(Aviso(d.get())->text(), QString());
    // The program's look: its caption, its colour.
    QCOMPARE(d->windowTitle(), QStringLiteral("Módem"));
    QCOMPARE(d->palette().color(d->backgroundRole()), colores::aQColor(kColor));
    QCOMPARE(Usar(d.get())->text(),
             QStringLiteral("Enviar los SMS por este módem en lugar de la pasarela del operador"));
    // Reading the list writes nothing.
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)),
             QByteArray("[modem]\nusar=true\nmodem=huawei-1\nprefijo=+34\n"));
}

void TstTVModem::sinServicioLoDice()
{
    auto d = abrir();
    QCOMPARE(Aviso(d.get())->text(), QStringLiteral("No se encuentra el servicio de módems "
                                                    "(ModemManager)"));
    QCOMPARE(Modems(d.get())->rowCount(), 0);
    // The service comes up: "Actualizar" reads the list again.
    ModemManagerSimulado mm({test::modem(QStringLiteral("Sierra"), QStringLiteral("EM7455"),
                                         QStringLiteral("Orange"), 55)});
    QVERIFY(mm.listo());
    Actualizar(d.get())->click();
    QCOMPARE(Modems(d.get())->rowCount(), 1);
    QCOMPARE(Aviso(d.get())->text(), QString());
}

void TstTVModem::aceptarGraba_data()
{
    QTest::addColumn<int>("fila");
    QTest::addColumn<bool>("usar");
    QTest::addColumn<QString>("prefijo");
    QTest::addColumn<QByteArray>("fichero");
    QTest::newRow("el segundo, con otro prefijo")
        << 1 << true << QStringLiteral("+351")
        << QByteArray("[modem]\nusar=true\nmodem=dos\nprefijo=+351\n");
    QTest::newRow("sin usarlo, prefijo de siempre")
        << 0 << false << QStringLiteral("+34")
        << QByteArray("[modem]\nusar=false\nmodem=uno\nprefijo=+34\n");
    QTest::newRow("sin prefijo") << 0 << true << QString()
                                 << QByteArray("[modem]\nusar=true\nmodem=uno\nprefijo=\n");
}

void TstTVModem::aceptarGraba()
{
    QFETCH(int, fila);
    QFETCH(bool, usar);
    QFETCH(QString, prefijo);
    QFETCH(QByteArray, fichero);
    QJsonObject uno = test::modem(QStringLiteral("A"), QStringLiteral("1"), QString(), 10);
    uno[QStringLiteral("id")] = QStringLiteral("uno");
    QJsonObject dos = test::modem(QStringLiteral("B"), QStringLiteral("2"), QString(), 20);
    dos[QStringLiteral("id")] = QStringLiteral("dos");
    ModemManagerSimulado mm({uno, dos});
    QVERIFY(mm.listo());
    auto d = abrir();
    QCOMPARE(Prefijo(d.get())->text(), QStringLiteral("+34")); // the default
    Modems(d.get())->selectRow(fila);
    Usar(d.get())->setChecked(usar);
    Prefijo(d.get())->setText(prefijo);
    BitBtn1(d.get())->click();
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)), fichero);
    QCOMPARE(d->ajustes().usar, usar);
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
    Usar(d.get())->setChecked(true);
    if (esc)
        QTest::keyClick(Prefijo(d.get()), Qt::Key_Escape);
    else
        BitBtn2(d.get())->click();
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(!d->isVisible());
    // Opening the dialog and leaving it writes nothing at all.
    QCOMPARE(ficheros(m_dir->path()), QStringList());
}

void TstTVModem::prefijoNoValido()
{
    auto d = abrir();
    Prefijo(d.get())->setText(QStringLiteral("+"));
    test::BoxSeen visto;
    test::answerNextBox(d.get(), visto);
    BitBtn1(d.get())->click();
    QVERIFY(visto.seen);
    QCOMPARE(visto.text, QStringLiteral("El prefijo debe ser + y de 1 a 4 cifras, o nada"));
    QVERIFY(d->isVisible());
    QCOMPARE(ficheros(m_dir->path()), QStringList());
}

void TstTVModem::ficheroDanadoSeMuestraYSeCorrige()
{
    test::writeFile(m_dir->filePath(archivo_modem::kFichero), "[modem]\nusar=quizá\n");
    auto d = abrir();
    QVERIFY(!Usar(d.get())->isChecked());
    BitBtn1(d.get())->click();
    QCOMPARE(test::readFile(m_dir->filePath(archivo_modem::kFichero)),
             QByteArray("[modem]\nusar=false\nmodem=\nprefijo=+34\n"));
    QCOMPARE(archivo_modem::leer(m_dir->filePath(archivo_modem::kFichero)).error, QString());
}

void TstTVModem::teclado()
{
    auto d = abrir();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    // Tab reaches every control, in order.
    const QList<QWidget *> orden{Modems(d.get()),  Actualizar(d.get()), Usar(d.get()),
                                 Prefijo(d.get()), BitBtn1(d.get()),    BitBtn2(d.get())};
    Modems(d.get())->setFocus();
    QStringList visitados;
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
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            nombre += b->text();
        QVERIFY2(!nombre.isEmpty(), qPrintable(w->objectName()));
    }
    // Labels lead to their controls.
    QCOMPARE(Label1(d.get())->buddy(), Modems(d.get()));
    QCOMPARE(Label2(d.get())->buddy(), Prefijo(d.get()));
}

QTEST_MAIN(TstTVModem)
#include "tst_tvmodem.moc"
