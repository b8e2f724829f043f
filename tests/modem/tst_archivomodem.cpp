/*
 * Unit tests of the modem settings file, the SMS part counter and the recipient-to-number mapping,
 * run without a bus or a window. The reading tests write raw bytes to a temporary path and compare
 * what archivo_modem::leer returns. The saving tests check the exact bytes grabar writes, that
 * saving identical settings leaves the file in place, and that a failed write keeps the old
 * content. The part counter is checked at the edges of each part size.
 */
#include "TestSupport.h"

#include "modem/ArchivoModem.h"
#include "modem/PartesSms.h"
#include "envio/RutaMovil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace pulsara;
namespace am = pulsara::archivo_modem;

// Lets am::Ajustes travel in a QTest data column.
Q_DECLARE_METATYPE(am::Ajustes)

// "modem.ini", the SMS count of a text, and the number the modem is given: no bus, no window.
class TstArchivoModem : public QObject
{
    Q_OBJECT
private slots:
    void leerFicheroSano_data();
    void leerFicheroSano();
    void ficheroDanado_data();
    void ficheroDanado();
    void sinFicheroNadaCambia();
    void grabarYLeer();
    void grabarNoReescribeLoIgual();
    void grabarFalloDejaElFichero();
    void partes_data();
    void partes();
    void numeroDeDestinatario_data();
    void numeroDeDestinatario();

private:
    // The directory lives as long as the test object, so every test using ruta() shares one path.
    // grabarNoReescribeLoIgual therefore writes over what grabarYLeer left.
    QTemporaryDir m_dir;
    QString ruta() const { return m_dir.filePath(am::kFichero); }
};

void TstArchivoModem::leerFicheroSano_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<am::Ajustes>("esperados");
    // The expected Ajustes are built by position: via, modem, prefijo, telefono, the four fields
    // compared below.
    QTest::newRow("lo que graba el programa")
        << QByteArray("[modem]\nusar=true\nmodem=3f2a\nprefijo=+351\n")
        << am::Ajustes{am::Via::Modem, QStringLiteral("3f2a"), QStringLiteral("+351"), QString()};
    // The parser accepts whitespace around keys and the section name, CR LF line ends, lines
    // starting with ';' and '#', and TRUE in capitals. An empty prefijo reads as empty, not as the
    // +34 a missing file gives.
    QTest::newRow("escrito a mano: CR LF, espacios, comentarios, mayúsculas")
        << QByteArray("; mi módem\r\n[ modem ]\r\n  usar = TRUE \r\n# nada\r\nprefijo=\r\n")
        << am::Ajustes{am::Via::Modem, QString(), QString(), QString()};
    // A section with no keys gives the default Ajustes, the same as the empty file in the last
    // row.
    QTest::newRow("sin claves: lo de siempre") << QByteArray("[modem]\n") << am::Ajustes{};
    // With via=telefono the via is Telefono even though usar=true, and the modem and prefix values
    // are still kept.
    QTest::newRow("el teléfono, por encima del módem")
        << QByteArray("[modem]\nusar=true\nmodem=m1\nprefijo=+34\nvia=telefono\ntelefono=a_1\n")
        << am::Ajustes{am::Via::Telefono, QStringLiteral("m1"), QStringLiteral("+34"),
                       QStringLiteral("a_1")};
    // usar=false has no effect here, because via names the SMS server.
    QTest::newRow("el servidor de SMS")
        << QByteArray("[modem]\nusar=false\nmodem=\nprefijo=+351\nvia=servidorsms\n")
        << am::Ajustes{am::Via::ServidorSms, QString(), QStringLiteral("+351"), QString()};
    QTest::newRow("vacío") << QByteArray() << am::Ajustes{};
}

void TstArchivoModem::leerFicheroSano()
{
    QFETCH(QByteArray, bytes);
    QFETCH(am::Ajustes, esperados);
    // Even an empty file counts as existing, with no error.
    test::writeFile(ruta(), bytes);
    const am::Lectura l = am::leer(ruta());
    QCOMPARE(l.error, QString());
    QVERIFY(l.existe);
    QCOMPARE(int(l.ajustes.via), int(esperados.via));
    QCOMPARE(l.ajustes.modem, esperados.modem);
    QCOMPARE(l.ajustes.prefijo, esperados.prefijo);
    QCOMPARE(l.ajustes.telefono, esperados.telefono);
}

void TstArchivoModem::ficheroDanado_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("carpeta");
    // Each motivo is matched as a substring, so a row gives only the part that names the cause.
    // Line numbers in the messages count from 1, the section header included.
    QTest::addColumn<QString>("motivo");
    QTest::newRow("usar no booleano") << QByteArray("[modem]\nusar=si\n") << false
                                      << QStringLiteral("\"usar\" debe ser true o false");
    QTest::newRow("prefijo con letras") << QByteArray("[modem]\nusar=true\nprefijo=+3a\n") << false
                                        << QStringLiteral("\"prefijo\" debe ser");
    // A prefix must start with '+', so plain digits are refused as well.
    QTest::newRow("prefijo sin más") << QByteArray("[modem]\nusar=true\nprefijo=34\n") << false
                                     << QStringLiteral("\"prefijo\" debe ser");
    QTest::newRow("clave desconocida") << QByteArray("[modem]\nusar=true\nusr=true\n") << false
                                       << QStringLiteral("la clave \"usr\" no se conoce");
    QTest::newRow("fuera de la sección")
        << QByteArray("usar=true\n") << false << QStringLiteral("fuera de la sección");
    QTest::newRow("otra sección") << QByteArray("[otra]\nusar=true\n") << false
                                  << QStringLiteral(
                                         "la línea 1: \"[otra]\" no es la sección [modem]");
    QTest::newRow("línea sin igual")
        << QByteArray("[modem]\nusar true\n") << false
        << QStringLiteral("la línea 2: \"usar true\" no se entiende; se espera una "
                          "de las claves usar, modem, prefijo, via o telefono");
    QTest::newRow("vía desconocida")
        << QByteArray("[modem]\nvia=paloma\n") << false
        << QStringLiteral("la línea 2: \"via\" debe ser telefono o servidorsms");
    QTest::newRow("teléfono que no llega al bus")
        << QByteArray("[modem]\nvia=telefono\ntelefono=../x\n") << false
        << QStringLiteral("la línea 3: \"telefono\" no es un identificador de KDE Connect");
    // The last line has no newline and is still reported with its number.
    QTest::newRow("línea cortada") << QByteArray("[modem]\nusar=true\npref") << false
                                   << QStringLiteral("la línea 3: \"pref\" no se entiende");
    QTest::newRow("dos puntos") << QByteArray("[modem]\nusar : true\n") << false
                                << QStringLiteral("la línea 2: \"usar : true\" no se entiende");
    QTest::newRow("cabecera cortada")
        << QByteArray("[mod") << false << QStringLiteral("la línea 1: \"[mod\" no es la sección");
    // The file is 8 + 10 + 2 + 65536 + 1 = 65557 bytes, just over 64 KiB, while its content is
    // otherwise valid.
    QTest::newRow("más de 64 KiB")
        << QByteArray("[modem]\nusar=true\n; " + QByteArray(64 * 1024, 'x') + "\n") << false
        << QStringLiteral("ocupa más de 64 KiB");
    // 0xff never occurs in UTF-8, so decoding fails.
    QTest::newRow("no UTF-8") << QByteArray("[modem]\nusar=true\nmodem=\xff\n") << false
                              << QStringLiteral("no es texto UTF-8");
    // A directory named like the file still counts as existing, and there are no bytes to compare
    // afterwards.
    QTest::newRow("una carpeta en su lugar")
        << QByteArray() << true << QStringLiteral("no es un fichero");
}

void TstArchivoModem::ficheroDanado()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, carpeta);
    QFETCH(QString, motivo);
    QTemporaryDir dir;
    const QString r = dir.filePath(am::kFichero);
    if (carpeta)
        QVERIFY(QDir(dir.path()).mkdir(am::kFichero));
    else
        test::writeFile(r, bytes);
    const am::Lectura l = am::leer(r);
    QVERIFY(l.existe);
    // Every cause follows this common prefix, which names the file.
    QVERIFY2(l.error.startsWith(QStringLiteral("El fichero \"modem.ini\" está dañado: ")),
             qPrintable(l.error));
    QVERIFY2(l.error.contains(motivo), qPrintable(l.error));
    // Whatever the file says, a damaged one sends by the gateways, and stays as it is.
    QVERIFY(l.ajustes.via == am::Via::Pasarela);
    if (!carpeta)
        QCOMPARE(test::readFile(r), bytes);
}

void TstArchivoModem::sinFicheroNadaCambia()
{
    QTemporaryDir dir;
    // Reading a missing file creates nothing: the listing, hidden entries included, stays empty.
    const am::Lectura l = am::leer(dir.filePath(am::kFichero));
    QVERIFY(!l.existe);
    QCOMPARE(l.error, QString());
    // The defaults are no modem use and the +34 prefix.
    QVERIFY(!l.ajustes.usar());
    QCOMPARE(l.ajustes.prefijo, QStringLiteral("+34"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TstArchivoModem::grabarYLeer()
{
    const am::Ajustes a{am::Via::Modem, QStringLiteral("a1b2c3"), QStringLiteral("+34"), QString()};
    am::grabar(ruta(), a);
    // The key order is fixed. usar=true here because via is Modem.
    QCOMPARE(test::readFile(ruta()), QByteArray("[modem]\nusar=true\nmodem=a1b2c3\nprefijo=+34\n"));
    const am::Lectura l = am::leer(ruta());
    QCOMPARE(l.error, QString());
    QVERIFY(l.ajustes == a);
    // A value that would not read back the same is refused, and the file stays.
    QVERIFY(test::errorOf([&] {
                // The newline in the identifier would add a usar line of its own, so grabar
                // refuses it, and errorOf catches the error it raises.
                am::grabar(ruta(), {am::Via::Modem, QStringLiteral("x\nusar=false"),
                                    QStringLiteral("+34"), QString()});
            }).startsWith(QStringLiteral("No se ha podido grabar \"modem.ini\"")));
    // The earlier value is still there after the refused save.
    QCOMPARE(am::leer(ruta()).ajustes.modem, QStringLiteral("a1b2c3"));
    // The newer ways add their keys after the three of always.
    const am::Ajustes t{am::Via::Telefono, QStringLiteral("a1b2c3"), QStringLiteral("+34"),
                        QStringLiteral("a_1")};
    am::grabar(ruta(), t);
    // With via=telefono, usar is written as false, so the three older keys still say the modem is
    // not used.
    QCOMPARE(test::readFile(ruta()), QByteArray("[modem]\nusar=false\nmodem=a1b2c3\nprefijo=+34\n"
                                                "via=telefono\ntelefono=a_1\n"));
    QVERIFY(am::leer(ruta()).ajustes == t);
    const am::Ajustes s{am::Via::ServidorSms, QString(), QString(), QString()};
    am::grabar(ruta(), s);
    // Empty values are written as empty keys, and no telefono key appears here.
    QCOMPARE(test::readFile(ruta()),
             QByteArray("[modem]\nusar=false\nmodem=\nprefijo=\nvia=servidorsms\n"));
    QVERIFY(am::leer(ruta()).ajustes == s);
}

void TstArchivoModem::grabarNoReescribeLoIgual()
{
    const am::Ajustes a{am::Via::Pasarela, QString(), QStringLiteral("+44"), QString()};
    am::grabar(ruta(), a);
    // A rewrite would put a new file (a new inode) in its place.
    auto inodo = [this] {
        struct stat st {
        };
        // 0 marks a stat failure; the check below needs a real inode.
        return ::stat(QFile::encodeName(ruta()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t antes = inodo();
    QVERIFY(antes != 0);
    // The settings are identical, so grabar must leave the file, and with it the inode, untouched.
    am::grabar(ruta(), a);
    QCOMPARE(inodo(), antes);
    // Changing via from Pasarela to Modem rewrites the file, and the new inode shows it was
    // replaced rather than written in place.
    am::grabar(ruta(), {am::Via::Modem, QString(), QStringLiteral("+44"), QString()});
    QVERIFY(inodo() != antes);
}

void TstArchivoModem::grabarFalloDejaElFichero()
{
    QTemporaryDir dir;
    const QString r = dir.filePath(am::kFichero);
    const QByteArray antes("[modem]\nusar=false\nmodem=\nprefijo=+34\n");
    test::writeFile(r, antes);
    {
        // The limit of 8 bytes is far below the 40 bytes grabar would write here. The limit ends
        // with this scope, before the file is read back.
        test::FileSizeLimit limite(8); // a full disk
        const QString error = test::errorOf([&] {
            am::grabar(r,
                       {am::Via::Modem, QStringLiteral("abc"), QStringLiteral("+34"), QString()});
        });
        QVERIFY2(error.startsWith(QStringLiteral("No se ha podido grabar \"modem.ini\": ")),
                 qPrintable(error));
    }
    // The old bytes are intact because the failed write never replaced them.
    QCOMPARE(test::readFile(r), antes);
}

void TstArchivoModem::partes_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("partes");
    QTest::addColumn<QString>("contador");
    // In GSM 7-bit, 160 characters fit one SMS, and past that each part holds 153. So 306
    // characters make two parts and 307 make three. The counter text is empty for a single part.
    const QString a160(160, QLatin1Char('a'));
    QTest::newRow("vacío") << QString() << 1 << QString();
    QTest::newRow("160 GSM") << a160 << 1 << QString();
    QTest::newRow("161 GSM") << a160 + QLatin1Char('a') << 2 << QStringLiteral("2 SMS");
    QTest::newRow("306 GSM") << QString(306, QLatin1Char('a')) << 2 << QStringLiteral("2 SMS");
    QTest::newRow("307 GSM") << QString(307, QLatin1Char('a')) << 3 << QStringLiteral("3 SMS");
    // These letters are in the GSM alphabet and take one place each: 150 + 10 = 160, one part.
    QTest::newRow("acentos del alfabeto GSM: ñ é ¿ ¡ Ñ Ü §")
        << QString(150, QLatin1Char('x')) + QStringLiteral("ñé¿¡ÑÜ§àÇ@") << 1 << QString();
    // The euro takes two places each: 80 × 2 = 160 fits one SMS, while 81 × 2 = 162 does not.
    QTest::newRow("el euro cuenta dos: 80 euros") << QString(80, QChar(0x20ac)) << 1 << QString();
    QTest::newRow("el euro cuenta dos: 81 euros")
        << QString(81, QChar(0x20ac)) << 2 << QStringLiteral("2 SMS");
    // 152 letters and a bracket: 154 places do not fit one part of 153 whole.
    QTest::newRow("la extensión no se parte")
        << QString(152, QLatin1Char('a')) + QLatin1Char('[') + QString(10, QLatin1Char('a')) << 2
        << QStringLiteral("2 SMS");
    // 152 + 2 + 152 = 306 places would exactly fill two parts of 153, but the bracket cannot
    // straddle parts. Part one holds 152 letters, part two the bracket and 151 letters, and the
    // last letter goes to a third part.
    QTest::newRow("partida por la extensión")
        << QString(152, QLatin1Char('a')) + QLatin1Char('[') + QString(152, QLatin1Char('a')) << 3
        << QStringLiteral("3 SMS");
    // 'á' is outside GSM, so the whole text counts as UCS-2. 70 characters fit one SMS, and longer
    // texts go in parts of 67.
    QTest::newRow("70 con á (UCS-2)")
        << QString(69, QLatin1Char('a')) + QStringLiteral("á") << 1 << QString();
    QTest::newRow("71 con á (UCS-2)")
        << QString(70, QLatin1Char('a')) + QStringLiteral("á") << 2 << QStringLiteral("2 SMS");
    // 134 = 2 × 67 is the most that two UCS-2 parts hold.
    QTest::newRow("134 con ç (UCS-2)")
        << QString(133, QLatin1Char('a')) + QStringLiteral("ç") << 2 << QStringLiteral("2 SMS");
    // The loose backtick also forces UCS-2: 135 is more than 2 × 67 = 134, so three parts are
    // needed.
    QTest::newRow("135 con acento grave suelto")
        << QString(134, QLatin1Char('a')) + QLatin1Char('`') << 3 << QStringLiteral("3 SMS");
}

void TstArchivoModem::partes()
{
    QFETCH(QString, texto);
    QFETCH(int, partes);
    QFETCH(QString, contador);
    QCOMPARE(partes_sms::partes(texto), partes);
    QCOMPARE(partes_sms::textoPartes(texto), contador);
}

void TstArchivoModem::numeroDeDestinatario_data()
{
    QTest::addColumn<QString>("destinatario");
    QTest::addColumn<QString>("numero"); // empty: none
    // Each recipient form the program builds for an operator gives back the bare number. A plain
    // mail address, an empty string and a number with a leading '+' give none.
    QTest::newRow("MoviStar") << QStringLiteral("600111222@correo.movistar.net")
                              << QStringLiteral("600111222");
    QTest::newRow("Airtel") << QStringLiteral("a600111222@airtelmail.es")
                            << QStringLiteral("600111222");
    QTest::newRow("AmenaPolis") << QStringLiteral("600111222") << QStringLiteral("600111222");
    QTest::newRow("una dirección de correo") << QStringLiteral("ana@example.org") << QString();
    QTest::newRow("vacío") << QString() << QString();
    QTest::newRow("con signo") << QStringLiteral("+34600111222") << QString();
}

void TstArchivoModem::numeroDeDestinatario()
{
    QFETCH(QString, destinatario);
    QFETCH(QString, numero);
    // value_or turns "no number" into an empty string, so one column covers both cases.
    QCOMPARE(RutaMovil::numeroDe(destinatario).value_or(QString()), numero);
    if (!numero.isEmpty())
        QCOMPARE(RutaMovil::numeroCompleto(QStringLiteral("+34"), numero),
                 QStringLiteral("+34") + numero);
}

QTEST_GUILESS_MAIN(TstArchivoModem)
#include "tst_archivomodem.moc"
