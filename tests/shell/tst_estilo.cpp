#include "shell/Estilo.h"

#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace pulsara;

// A toolbar's extension button gets its pictures only when they are needed, and then the
// very pictures of the style.
class TstEstilo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    void extension();
};

namespace
{

// Whether any image plugin has been loaded into this process.
bool pluginsDeImagen()
{
    QFile mapas(QStringLiteral("/proc/self/maps"));
    return mapas.open(QIODevice::ReadOnly) && mapas.readAll().contains("/imageformats/");
}

} // namespace

void TstEstilo::extension()
{
    QVERIFY(!pluginsDeImagen());
    QWidget ventana;
    auto *barra = new QToolBar(&ventana);
    barra->addAction(QStringLiteral("Uno"));
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    auto *extension = barra->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(extension);
    QVERIFY(!extension->icon().isNull());
    QVERIFY2(!pluginsDeImagen(), "the toolbar read a picture while it was made and shown");

    auto *estilo = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(estilo);
    for (const QStyle::StandardPixmap cual :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon nuestro = estilo->standardIcon(cual);
        const QIcon suyo = estilo->baseStyle()->standardIcon(cual);
        QCOMPARE(nuestro.availableSizes(), suyo.availableSizes());
        for (const QSize &tam : suyo.availableSizes())
            QCOMPARE(nuestro.pixmap(tam).toImage(), suyo.pixmap(tam).toImage());
    }
    // Every other picture is the style's own.
    QCOMPARE(estilo->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32).toImage(),
             estilo->baseStyle()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32).toImage());
}

QTEST_MAIN(TstEstilo)
#include "tst_estilo.moc"
