#include "core/RegistroEnvios.h"
#include "shell/Traducciones.h"

#include "TestSupport.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace pulsara;

// The program speaks Spanish whatever the system's language. This test runs under the C
// locale (see its CTest properties): what the program writes must not follow it.
class TstTraducciones : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void idioma_data();
    void idioma();
    void fechaDelRegistro();
    void textosDeQt();
};

void TstTraducciones::initTestCase()
{
    // The premise: the process itself runs in the C locale.
    QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
    test::prepareApplication();
}

void TstTraducciones::idioma_data()
{
    QTest::addColumn<QLocale>("sistema");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("C") << QLocale::c() << "es_ES";
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << "es_ES";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "es_ES";
    QTest::newRow("Spanish of Spain") << QLocale(QLocale::Spanish, QLocale::Spain) << "es_ES";
    QTest::newRow("Spanish of Mexico, kept")
        << QLocale(QLocale::Spanish, QLocale::Mexico) << "es_MX";
}

void TstTraducciones::idioma()
{
    QFETCH(QLocale, sistema);
    QFETCH(QString, esperado);
    QCOMPARE(traducciones::idioma(sistema).name(), esperado);
}

// The log's entry as a send writes it: the date and time in Spanish, not "14 Dec 2026".
void TstTraducciones::fechaDelRegistro()
{
    TMensaje m;
    m.setDestinatario(QStringLiteral("ana@example.org"));
    m.setMensaje(QStringLiteral("Hola"));
    const QDateTime cuando(QDate(2026, 12, 14), QTime(10, 59, 45));
    QCOMPARE(registro::entrada(m, cuando),
             QByteArray("El dia 14/12/2026 a las 10:59:45 envio el siguiente mensaje a "
                        "ana@example.org:\r\nHola\r\n\r\n"));
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1234,5"));
}

// Qt's own buttons.
void TstTraducciones::textosDeQt()
{
    QMessageBox caja(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(caja.button(QMessageBox::Yes)->text(), QStringLiteral("&Sí"));
    QCOMPARE(caja.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
}

QTEST_MAIN(TstTraducciones)
#include "tst_traducciones.moc"
