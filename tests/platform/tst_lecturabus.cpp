/*
 * Table-driven checks of two text guards. lectura_bus::unaLinea keeps the first line that has
 * words, turns a tab into a space, drops the escape character and cuts the result to 12 characters
 * ending in '...'. ClienteTelefono::idValido accepts ids of letters, digits and underscores up to
 * 128 characters, and rejects empty or longer ids and those with '.', '/', '-' or non-ASCII
 * letters.
 */
#include "telefono/ClienteTelefono.h"
#include "platform/LecturaBus.h"

#include <QTest>

using namespace pulsara;

// What is taken from the bus before it reaches a notice or a call: no bus, no window.
class TstLecturaBus : public QObject
{
    Q_OBJECT
private slots:
    void unaLinea_data();
    void unaLinea();
    void idValido_data();
    void idValido();
};

void TstLecturaBus::unaLinea_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("linea");
    QTest::newRow("la primera línea con palabras")
        << QStringLiteral("\r\n  \nSin permiso\r\nTraza") << QStringLiteral("Sin permiso");
    // U+2028 also counts as a line break.
    QTest::newRow("otros saltos de línea")
        << QStringLiteral("uno\u2028dos") << QStringLiteral("uno");
    QTest::newRow("caracteres de control")
        << QStringLiteral("a\tb\x1b[31mc") << QStringLiteral("a b [31mc");
    QTest::newRow("cortada") << QStringLiteral("0123456789ABCDEF")
                             << QStringLiteral("012345678...");
    // With no line that has words, the result is an empty string.
    QTest::newRow("vacía") << QStringLiteral("\n\n") << QString();
}

void TstLecturaBus::unaLinea()
{
    QFETCH(QString, texto);
    QFETCH(QString, linea);
    QCOMPARE(lectura_bus::unaLinea(texto, 12), linea);
}

void TstLecturaBus::idValido_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("valido");
    QTest::newRow("el de KDE Connect") << QStringLiteral("a1b2c3d4_e5f6_0718") << true;
    QTest::newRow("128 caracteres") << QString(128, QLatin1Char('A')) << true;
    // 128 is the longest length accepted.
    QTest::newRow("129 caracteres") << QString(129, QLatin1Char('A')) << false;
    QTest::newRow("vacío") << QString() << false;
    // It becomes part of an object path on the bus.
    QTest::newRow("saldría de su ruta") << QStringLiteral("../../kwalletd5") << false;
    QTest::newRow("barra") << QStringLiteral("abc/sms") << false;
    QTest::newRow("guion") << QStringLiteral("a-b") << false;
    QTest::newRow("letra no ASCII") << QStringLiteral("móvil") << false;
}

void TstLecturaBus::idValido()
{
    QFETCH(QString, id);
    QFETCH(bool, valido);
    QCOMPARE(ClienteTelefono::idValido(id), valido);
}

QTEST_GUILESS_MAIN(TstLecturaBus)
#include "tst_lecturabus.moc"
