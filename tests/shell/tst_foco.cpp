#include "TestSupport.h"

#include "app/Programa.h"
#include "store/Almacen.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <memory>

using namespace pulsara;

// Every window opens with a focus that shows: the control that has the focus when the window
// opens, photographed with the focus and again once the focus has moved on, looks otherwise.
class TstFoco : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    void init();
    void cleanup();
    void alAbrir_data();
    void alAbrir();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Programa> m_p;
};

namespace
{

// The control's picture as it is drawn now.
QImage foto(QWidget *control)
{
    return control->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Photographs the control that has the focus, takes the focus from it and photographs it
// again. Empty when they are alike; what went wrong otherwise.
QString comparar(QWidget *ventana, const QString &esperado)
{
    QWidget *control = QApplication::focusWidget();
    if (!control || control->window() != ventana)
        return QStringLiteral("the focus is not in the window");
    if (control->objectName() != esperado)
        return QStringLiteral("the focus is on %1").arg(control->objectName());
    const QImage con = foto(control);
    // The window stays active with no control focused.
    control->clearFocus();
    if (control->hasFocus() || QApplication::activeWindow() != ventana)
        return QStringLiteral("the focus could not be taken from %1").arg(control->objectName());
    const QImage sin = foto(control);
    if (con == sin)
        return QStringLiteral("%1 looks the same with the focus and without it")
            .arg(control->objectName());
    return QString();
}

} // namespace

void TstFoco::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Two stored messages and a phone book entry, so every window has something to show.
    TMensaje m;
    m.setDestinatario(QStringLiteral("ana@example.org"));
    m.setMensaje(QStringLiteral("Hola"));
    test::writeFile(m_dir->filePath(almacen::kFichero),
                    almacen::codificar(m) + almacen::codificar(m));
    const auto campo = [](const QByteArray &t) {
        return char(t.size()) + t + QByteArray(50 - t.size(), '\0');
    };
    test::writeFile(m_dir->filePath(QStringLiteral("nombres.txt")),
                    campo("Ana") + campo("600111222") + campo("MoviStar"));
    m_p = std::make_unique<Programa>(m_dir->path());
    m_p->modulos.Timer.stop();
    m_p->mostrar();
    QVERIFY(QTest::qWaitForWindowActive(&m_p->principal));
}

void TstFoco::cleanup()
{
    m_p.reset();
    m_dir.reset();
}

void TstFoco::alAbrir_data()
{
    QTest::addColumn<QString>("orden"); // the main window's command that opens it; none: itself
    QTest::addColumn<QString>("enfocado");
    QTest::newRow("main window") << ""
                                 << "Combo";
    QTest::newRow("Configuración") << "Configuracion1"
                                   << "Host";
    QTest::newRow("Conexión segura") << "Seguridad1"
                                     << "Seguridad";
    QTest::newRow("Vía de envío: the way chosen") << "Modem1"
                                                  << "ViaPasarela";
    QTest::newRow("Acerca de...: the link") << "Acercade1"
                                            << "Label2";
    QTest::newRow("Mensajes Almacenados") << "MEdicion"
                                          << "direccion";
    QTest::newRow("Listín telefonico") << "MListin"
                                       << "Direcciones";
}

void TstFoco::alAbrir()
{
    QFETCH(QString, orden);
    QFETCH(QString, enfocado);
    TVPrincipal &w = m_p->principal;
    if (orden.isEmpty()) {
        QTRY_VERIFY(QApplication::focusWidget());
        const QString fallo = comparar(&w, enfocado);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        return;
    }
    QString fallo = QStringLiteral("the window did not open");
    test::onNextModal(&w, [&](QWidget *ventana) {
        QPointer<QWidget> vivo(ventana);
        if (QTest::qWaitForWindowActive(ventana)) {
            // The modem dialog reads its list first; the focus settles after that.
            if (auto *aviso = ventana->findChild<QLabel *>(QStringLiteral("Aviso")))
                QTRY_VERIFY_WITH_TIMEOUT(aviso->text() != QStringLiteral("Buscando módems..."),
                                         10000);
            QTest::qWait(0);
            fallo = comparar(ventana, enfocado);
        }
        if (vivo)
            ventana->close();
    });
    w.findChild<QAction *>(orden)->trigger();
    QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
}

QTEST_MAIN(TstFoco)
#include "tst_foco.moc"
