// The boxes of a window whose user has confirmed that he quits: none waits for him, what it
// would have said goes to standard error, and a question takes its default answer.
#include "TestSupport.h"

#include "platform/MessageBoxes.h"

#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace pulsara;

namespace
{

// What the action writes to standard error.
QByteArray errorEstandar(const std::function<void()> &accion)
{
    QTemporaryFile f;
    if (!f.open())
        return "no temporary file";
    std::fflush(stderr);
    const int antes = ::dup(STDERR_FILENO);
    ::dup2(f.handle(), STDERR_FILENO);
    accion();
    std::fflush(stderr);
    ::dup2(antes, STDERR_FILENO);
    ::close(antes);
    f.seek(0);
    return f.readAll();
}

} // namespace

class TstCajas : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    void alSalir_data();
    void alSalir();
};

void TstCajas::alSalir_data()
{
    // Which box, the user quitting or not, the answer it gives, whether a box showed.
    QTest::addColumn<QString>("caja");
    QTest::addColumn<bool>("saliendo");
    QTest::addColumn<int>("respuesta");
    QTest::addColumn<bool>("mostrada");
    QTest::newRow("a notice, not quitting: shown")
        << "aviso" << false << int(QMessageBox::Ok) << true;
    QTest::newRow("a notice, quitting: not shown")
        << "aviso" << true << int(QMessageBox::Ok) << false;
    QTest::newRow("an error, quitting: not shown")
        << "error" << true << int(QMessageBox::Ok) << false;
    QTest::newRow("a question with a default, quitting: the default")
        << "pregunta" << true << int(QMessageBox::Yes) << false;
    QTest::newRow("a question without one, quitting: what Esc gives")
        << "sin defecto" << true << int(QMessageBox::No) << false;
}

void TstCajas::alSalir()
{
    QFETCH(QString, caja);
    QFETCH(bool, saliendo);
    QFETCH(int, respuesta);
    QFETCH(bool, mostrada);

    QWidget ventana;
    // A box of a control of the window counts as the window's.
    auto *boton = new QPushButton(&ventana);
    if (saliendo)
        boxes::quitting(&ventana);
    const QString texto = QStringLiteral("No se ha podido escribir en \"mensajes.log\"");
    test::BoxAnswerer cajas;
    int dada = -1;
    const QByteArray escrito = errorEstandar([&] {
        if (caja == QLatin1String("aviso")) {
            boxes::notice(boton, texto);
            dada = QMessageBox::Ok;
        } else if (caja == QLatin1String("error")) {
            boxes::standardError(boton, texto);
            dada = QMessageBox::Ok;
        } else {
            dada = boxes::show(boton, texto, QStringLiteral("Información del programa"),
                               QMessageBox::Information, QMessageBox::Yes | QMessageBox::No,
                               caja == QLatin1String("pregunta") ? QMessageBox::Yes
                                                                 : QMessageBox::NoButton);
        }
    });
    QCOMPARE(dada, respuesta);
    QCOMPARE(!cajas.seen.isEmpty(), mostrada);
    QCOMPARE(escrito.contains(texto.toLocal8Bit()), !mostrada);
}

QTEST_MAIN(TstCajas)
#include "tst_cajas.moc"
