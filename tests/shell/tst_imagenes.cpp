#include "shell/Imagenes.h"

#include "TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

using namespace pulsara;

// The program's pictures are decoded when first drawn: each must still come out as the
// picture of its file, at its size and in every mode a control asks for.
class TstImagenes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    void cuadro_data();
    void cuadro();
    void desactivado_data();
    void desactivado();
};

namespace
{

QImage argb(const QImage &imagen)
{
    return imagen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void TstImagenes::cuadro_data()
{
    QTest::addColumn<QIcon>("icono");
    QTest::addColumn<QString>("ruta");
    QTest::addColumn<int>("lado");
    for (int i = 0; i < imagenes::kCuenta; ++i)
        QTest::addRow("image list %d", i)
            << imagenes::imagen(i) << QStringLiteral(":/imagelist/%1.png").arg(i) << 16;
    for (const char *g : {"config", "enviar", "enviar-alm", "listin", "almacenar", "borrar",
                          "anterior", "siguiente"})
        QTest::addRow("glyph %s", g)
            << imagenes::glifo(QLatin1String(g), true)
            << QStringLiteral(":/glyphs/%1.png").arg(QLatin1String(g)) << 16;
    for (const char *r : {":/icons/pulsara.png", ":/menu/color-fondo.png", ":/tray/frame1.png",
                          ":/tray/frame6.png"})
        QTest::addRow("%s", r) << imagenes::icono(QLatin1String(r)) << QString::fromLatin1(r) << 32;
}

void TstImagenes::cuadro()
{
    QFETCH(QIcon, icono);
    QFETCH(QString, ruta);
    QFETCH(int, lado);
    const QSize tam(lado, lado);
    const QImage archivo = argb(QImage(ruta));
    QCOMPARE(archivo.size(), tam);

    QVERIFY(!icono.isNull());
    QCOMPARE(icono.availableSizes(), QList<QSize>{tam});
    QCOMPARE(icono.actualSize(QSize(64, 64)), tam);
    QCOMPARE(argb(icono.pixmap(tam).toImage()), archivo);
    // A control asks for twice the size on a screen of twice the density.
    const QPixmap doble = icono.pixmap(tam, 2.0);
    QCOMPARE(doble.deviceIndependentSize().toSize(), tam);
    QVERIFY(!doble.isNull());

    QImage pintado(tam, QImage::Format_ARGB32_Premultiplied);
    pintado.fill(Qt::transparent);
    {
        QPainter p(&pintado);
        icono.paint(&p, QRect(QPoint(), tam));
    }
    QCOMPARE(pintado, archivo);
}

void TstImagenes::desactivado_data()
{
    QTest::addColumn<QString>("glifo");
    QTest::addColumn<bool>("propio");
    // The buttons a program state disables have a disabled picture of their own; the
    // others are greyed out by the style.
    QTest::newRow("enviar") << "enviar" << true;
    QTest::newRow("enviar-alm") << "enviar-alm" << true;
    QTest::newRow("almacenar") << "almacenar" << true;
    QTest::newRow("config") << "config" << false;
    QTest::newRow("listin") << "listin" << false;
}

void TstImagenes::desactivado()
{
    QFETCH(QString, glifo);
    QFETCH(bool, propio);
    const QIcon icono = imagenes::glifo(glifo, propio);
    const QImage normal = argb(icono.pixmap(16, 16).toImage());
    const QImage gris = argb(icono.pixmap(QSize(16, 16), QIcon::Disabled).toImage());
    QCOMPARE(normal, argb(QImage(QStringLiteral(":/glyphs/%1.png").arg(glifo))));
    QCOMPARE(gris.size(), QSize(16, 16));
    if (propio)
        QCOMPARE(gris, argb(QImage(QStringLiteral(":/glyphs/%1-disabled.png").arg(glifo))));
    else
        QVERIFY(gris != normal);
}

QTEST_MAIN(TstImagenes)
#include "tst_imagenes.moc"
