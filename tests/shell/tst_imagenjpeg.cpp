#include "shell/ImagenJpeg.h"

#include <QFile>
#include <QTest>

using namespace pulsara;

// The about box's picture decoded by the JPEG library.
class TstImagenJpeg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void imagen_data();
    void imagen();
    void danada_data();
    void danada();
    void ficheroQueFalta();

private:
    QByteArray m_buena;
};

void TstImagenJpeg::initTestCase()
{
    Q_INIT_RESOURCE(pulsara);
    QFile f(QStringLiteral(":/acerca/pulsara.jpg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_buena = f.readAll();
}

void TstImagenJpeg::imagen_data()
{
    QTest::addColumn<QPoint>("punto");
    QTest::addColumn<QColor>("color");
    // The drawing's flat areas: white ground, dark body, green screen, grey keys, the
    // orange marks beside the aerial.
    QTest::newRow("ground") << QPoint(2, 60) << QColor(255, 255, 255);
    QTest::newRow("body") << QPoint(16, 50) << QColor(0x28, 0x30, 0x40);
    QTest::newRow("screen") << QPoint(21, 24) << QColor(0xaa, 0xdc, 0x96);
    QTest::newRow("key") << QPoint(23, 57) << QColor(0xc8, 0xc8, 0xd2);
    QTest::newRow("mark") << QPoint(5, 3) << QColor(0xf0, 0x7c, 0x1e);
}

void TstImagenJpeg::imagen()
{
    QFETCH(QPoint, punto);
    QFETCH(QColor, color);
    const QImage imagen = jpeg::decodificar(m_buena);
    QCOMPARE(imagen.size(), QSize(70, 102));
    const QColor visto = imagen.pixelColor(punto);
    // JPEG keeps flat colours to within a few steps.
    const int diferencia =
        qMax(qMax(qAbs(visto.red() - color.red()), qAbs(visto.green() - color.green())),
             qAbs(visto.blue() - color.blue()));
    QVERIFY2(diferencia <= 8, qPrintable(visto.name() + QStringLiteral(" for ") + color.name()));
}

void TstImagenJpeg::danada_data()
{
    QTest::addColumn<QByteArray>("datos");
    QByteArray revuelta = m_buena;
    // Garbage in the middle of the coded picture.
    for (int i = revuelta.size() / 2; i < revuelta.size() / 2 + 64; ++i)
        revuelta[i] = char(0xff);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a JPEG") << QByteArray("GIF89a this is not a picture at all");
    QTest::newRow("start marker only") << m_buena.left(2);
    QTest::newRow("header only") << m_buena.left(200);
    QTest::newRow("cut in half") << m_buena.left(m_buena.size() / 2);
    QTest::newRow("garbled data") << revuelta;
}

// A damaged picture gives no image, and the program goes on.
void TstImagenJpeg::danada()
{
    QFETCH(QByteArray, datos);
    QVERIFY(jpeg::decodificar(datos).isNull());
    // The decoder is whole after a failure.
    QCOMPARE(jpeg::decodificar(m_buena).size(), QSize(70, 102));
}

void TstImagenJpeg::ficheroQueFalta()
{
    QVERIFY(jpeg::cargar(QStringLiteral("/nonexistent/pulsara.jpg")).isNull());
}

QTEST_MAIN(TstImagenJpeg)
#include "tst_imagenjpeg.moc"
