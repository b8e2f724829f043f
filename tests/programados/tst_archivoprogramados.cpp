/*
 * Tests the file of scheduled messages through grabar, leer, anadir, quitar, cambiarHora and
 * ordenadas, each case in its own QTemporaryDir. Entries are built from time strings that carry an
 * offset, parsed by the same horaDeTexto the reader uses, so expected times match what leer
 * returns. leer gives a Lectura whose existe, error and entradas are checked together. The
 * changing calls report failure through a text that test::errorOf returns, while quitar and
 * cambiarHora also return whether they found the entry. After each call the bytes on disk and the
 * folder listing are checked too.
 */
#include "CoreTestSupport.h"

#include "platform/Cp1252.h"
#include "programados/ArchivoProgramados.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace pulsara;
namespace pr = pulsara::programados;
using operadores::Clase;

// This lets Entrada be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(pr::Entrada)

namespace
{

// Times are parsed as the file parses them, so a malformed string gives an invalid time, which
// idaYVuelta rejects.
QDateTime hora(const char *texto)
{
    return pr::horaDeTexto(QString::fromLatin1(texto));
}

pr::Entrada entrada(const char *cuando, Clase clase, const QString &destinatario,
                    const QString &texto)
{
    // The fields go in the order hora, clase, destinatario, texto.
    return {hora(cuando), clase, destinatario, texto};
}

QStringList ficheros(const QString &carpeta)
{
    // Hidden entries are listed too, so any leftover beside the file, dot-named or not, makes the
    // listing differ.
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// "programados.txt": what is written reads back the same, a damaged file is reported by its
// line and never written over, and every write is whole or not at all.
class TstArchivoProgramados : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareCoreApplication(); }
    void idaYVuelta_data();
    void idaYVuelta();
    void formaDelFichero();
    void ficheroDanado_data();
    void ficheroDanado();
    void danadoNoSeToca();
    void sinFicheroNadaSeCrea();
    void anadirQuitarCambiar();
    void mismaHoraEnSuOrden();
    void grabarFalloDejaElFichero_data();
    void grabarFalloDejaElFichero();
    void demasiadoGrande();
};

void TstArchivoProgramados::idaYVuelta_data()
{
    QTest::addColumn<pr::Entrada>("e");
    // This text is exactly 160 characters long.
    const QString a160(160, QLatin1Char('a'));
    QTest::newRow("MoviStar, acentos")
        << entrada("2026-12-14T18:00:00+01:00", Clase::MoviStar, QStringLiteral("600123456"),
                   QStringLiteral("¿Quedamos mañana a las 8? Ñandú, pingüino, €uro, «sí»"));
    QTest::newRow("Airtel, 160 caracteres")
        << entrada("2027-01-01T00:00:00+01:00", Clase::Airtel, QStringLiteral("699000111"), a160);
    QTest::newRow("AmenaPolis, saltos de línea")
        << entrada("2026-12-15T09:30:00+01:00", Clase::AmenaPolis, QStringLiteral("611222333"),
                   QStringLiteral("primera línea\nsegunda\r\ntercera\n"));
    // Literal backslashes next to letters must not read back as the escapes the file itself uses.
    QTest::newRow("correo, tabuladores y barras")
        << entrada("2026-07-01T12:00:00+02:00", Clase::Correo, QStringLiteral("ana\\b@example.org"),
                   QStringLiteral("a\tb\\n no es un salto\\\\ \\x41"));
    // The offsets -03:30 here and +05:45 below are not whole hours, and must still round-trip.
    QTest::newRow("otros caracteres de control")
        << entrada("2026-12-14T18:00:00-03:30", Clase::Correo, QStringLiteral("x@y"),
                   QStringLiteral("nulo ") + QChar(0) + QStringLiteral(" escape ") + QChar(0x1b) +
                       QStringLiteral(" borrar ") + QChar(0x7f));
    QTest::newRow("los cinco bytes sin definir")
        << entrada("2026-12-14T18:00:00+05:45", Clase::Correo, QStringLiteral("x@y"),
                   cp1252::decode(QByteArray("\x81\x8d\x8f\x90\x9d")));
    QTest::newRow("vacíos") << entrada("2026-12-14T18:00:00+00:00", Clase::MoviStar, QString(),
                                       QString());
    // The text is every byte value decoded, so the round trip covers the whole character set,
    // controls included.
    QTest::newRow("todo el juego de caracteres")
        << entrada("2026-12-14T18:00:00+01:00", Clase::Correo, QStringLiteral("z@z"), [] {
               QByteArray todos;
               for (int b = 0; b < 256; ++b)
                   todos += char(b);
               return cp1252::decode(todos);
           }());
}

void TstArchivoProgramados::idaYVuelta()
{
    QFETCH(pr::Entrada, e);
    // An invalid time here means the row's time string failed to parse.
    QVERIFY(e.hora.isValid());
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    const pr::Entrada otra = entrada("2026-12-14T18:00:00+01:00", Clase::Correo,
                                     QStringLiteral("b@example.org"), QStringLiteral("otra"));
    // grabar writes the list as given; in the 2027 row e is later than otra, yet it still reads
    // back first.
    pr::grabar(ruta, {e, otra});
    const pr::Lectura l = pr::leer(ruta);
    QCOMPARE(l.error, QString());
    QVERIFY(l.existe);
    QCOMPARE(l.entradas.size(), 2);
    QCOMPARE(l.entradas[0].hora, e.hora);
    // QDateTime equality compares instants only, so the offset is checked on its own.
    QCOMPARE(l.entradas[0].hora.offsetFromUtc(), e.hora.offsetFromUtc());
    QCOMPARE(l.entradas[0].clase, e.clase);
    QCOMPARE(l.entradas[0].destinatario, e.destinatario);
    QCOMPARE(l.entradas[0].texto, e.texto);
    // A second entry after e shows that e's escaped text ends where its line does.
    QVERIFY(l.entradas[1] == otra);
    // One line per message, whatever the text holds.
    QCOMPARE(test::readFile(ruta).count('\n'), 3);
}

void TstArchivoProgramados::formaDelFichero()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    pr::grabar(ruta, {entrada("2026-12-14T18:05:00+01:00", Clase::MoviStar,
                              QStringLiteral("600123456"), QStringLiteral("Hola,\n¿qué tal?"))});
    // The file is a comment header and then one tab-separated line per entry: the time with its
    // offset, the company in lower case, the recipient, and the text with its newline written as
    // \n.
    QCOMPARE(test::readFile(ruta), QByteArray("# Pulsara: mensajes programados\n"
                                              "2026-12-14T18:05:00+01:00\tmovistar\t600123456\t"
                                              "Hola,\\n\xbfqu\xe9 tal?\n"));
    // A local time keeps its offset, to the second.
    const QDateTime local(QDate(2026, 7, 1), QTime(9, 15, 42, 500));
    // textoHora keeps whole seconds, so 09:15:42.500 comes back as 09:15:42, and seconds since the
    // epoch are what is compared.
    const QString t = pr::textoHora(local);
    QCOMPARE(pr::horaDeTexto(t).toSecsSinceEpoch(), local.toSecsSinceEpoch());
    QCOMPARE(pr::horaDeTexto(t).offsetFromUtc(), local.offsetFromUtc());
}

void TstArchivoProgramados::ficheroDanado_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("motivo");
    const QByteArray bien("2026-12-14T18:00:00+01:00\tmovistar\t600123456\thola\n");
    // Line numbers count from 1.
    QTest::newRow("tres campos") << bien + "2026-12-14T18:00:00+01:00\tmovistar\t600123456\n"
                                 << QStringLiteral("la línea 2 no tiene cuatro campos");
    QTest::newRow("cinco campos") << "# x\n\n" + bien +
                                         "2026-12-14T18:00:00+01:00\tcorreo\ta\tb\tc\n"
                                  << QStringLiteral("la línea 4 no tiene cuatro campos");
    // motivo is matched as a substring, so this prefix is enough.
    QTest::newRow("una palabra") << QByteArray("hola\n") << QStringLiteral("la línea 1 no tiene");
    QTest::newRow("hora sin desfase") << QByteArray("2026-12-14T18:00:00\tcorreo\ta\tb\n")
                                      << QStringLiteral("la línea 1 tiene una hora no válida");
    QTest::newRow("hora UTC con Z") << QByteArray("2026-12-14T18:00:00Z\tcorreo\ta\tb\n")
                                    << QStringLiteral("la línea 1 tiene una hora no válida");
    QTest::newRow("30 de febrero") << QByteArray("2027-02-30T18:00:00+01:00\tcorreo\ta\tb\n")
                                   << QStringLiteral("la línea 1 tiene una hora no válida");
    QTest::newRow("hora 24") << QByteArray("2026-12-14T24:00:00+01:00\tcorreo\ta\tb\n")
                             << QStringLiteral("la línea 1 tiene una hora no válida");
    // Hour 24, second 60 and an offset of 15 hours are each refused, as are a missing offset and a
    // Z suffix.
    QTest::newRow("segundo 60") << QByteArray("2026-12-31T23:59:60+00:00\tcorreo\ta\tb\n")
                                << QStringLiteral("la línea 1 tiene una hora no válida");
    QTest::newRow("desfase de 15 horas") << QByteArray("2026-12-14T18:00:00+15:00\tcorreo\ta\tb\n")
                                         << QStringLiteral("la línea 1 tiene una hora no válida");
    QTest::newRow("hora con espacios") << QByteArray(" 2026-12-14T18:00:00+01:00\tcorreo\ta\tb\n")
                                       << QStringLiteral("la línea 1 tiene una hora no válida");
    QTest::newRow("compañía desconocida")
        << QByteArray("2026-12-14T18:00:00+01:00\tMoviStar\ta\tb\n")
        << QStringLiteral("la línea 1 tiene una compañía que no se conoce");
    QTest::newRow("escape desconocido")
        << QByteArray("2026-12-14T18:00:00+01:00\tcorreo\ta\t\\q\n")
        << QStringLiteral("la línea 1 tiene un carácter de control");
    // The recipient field ends in a backslash.
    QTest::newRow("barra al final") << QByteArray("2026-12-14T18:00:00+01:00\tcorreo\ta\\\tb\n")
                                    << QStringLiteral("la línea 1 tiene un carácter de control");
    QTest::newRow("\\x corto") << QByteArray("2026-12-14T18:00:00+01:00\tcorreo\ta\tb\\x1\n")
                               << QStringLiteral("la línea 1 tiene un carácter de control");
    QTest::newRow("\\x de una letra") << QByteArray("2026-12-14T18:00:00+01:00\tcorreo\ta\t\\x41\n")
                                      << QStringLiteral("la línea 1 tiene un carácter de control");
    // The CR left before the LF counts as a control character.
    QTest::newRow("fin de línea CR LF")
        << QByteArray("2026-12-14T18:00:00+01:00\tcorreo\ta\tb\r\n")
        << QStringLiteral("la línea 1 tiene un carácter de control");
    QTest::newRow("control sin escapar")
        << QByteArray("2026-12-14T18:00:00+01:00\tcorreo\ta\x01\tb\n")
        << QStringLiteral("la línea 1 tiene un carácter de control");
}

void TstArchivoProgramados::ficheroDanado()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, motivo);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    // The bytes are written raw, without going through grabar.
    test::writeFile(ruta, bytes);
    const pr::Lectura l = pr::leer(ruta);
    QVERIFY(l.existe);
    QVERIFY2(l.error.startsWith(QStringLiteral("El fichero \"programados.txt\" está dañado: ")),
             qPrintable(l.error));
    QVERIFY2(l.error.contains(motivo), qPrintable(l.error));
    // Nothing of a damaged file goes.
    QVERIFY(l.entradas.isEmpty());
    // Reading leaves the bytes unchanged.
    QCOMPARE(test::readFile(ruta), bytes);
}

void TstArchivoProgramados::danadoNoSeToca()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    const QByteArray danado("2026-12-14T18:00:00+01:00\tmovistar\t600123456\thola\nbasura\n");
    test::writeFile(ruta, danado);
    const pr::Entrada e = entrada("2026-12-14T18:00:00+01:00", Clase::MoviStar,
                                  QStringLiteral("600123456"), QStringLiteral("hola"));
    // Each change is wrapped in a std::function so one loop can run all three against the same
    // damaged file.
    for (const auto &cambio : std::initializer_list<std::function<void()>>{
             [&] { pr::anadir(ruta, e); },
             [&] { pr::quitar(ruta, e); },
             [&] { pr::cambiarHora(ruta, e, hora("2026-12-15T18:00:00+01:00")); },
         }) {
        QVERIFY(test::errorOf(cambio).contains(QStringLiteral("la línea 2 no tiene")));
        QCOMPARE(test::readFile(ruta), danado);
    }
    // Nor is what stands under the name when it is no file: read as damaged, left alone.
    QTemporaryDir otra;
    const QString carpeta = otra.filePath(pr::kFichero);
    // A folder now stands where the file should be.
    QVERIFY(QDir().mkdir(carpeta));
    QVERIFY(pr::leer(carpeta).error.contains(QStringLiteral("no se puede leer")));
    QVERIFY(test::errorOf([&] { pr::anadir(carpeta, e); }) != test::kNoError);
    // The failed anadir neither removed nor replaced the folder.
    QVERIFY(QFileInfo(carpeta).isDir());
}

void TstArchivoProgramados::sinFicheroNadaSeCrea()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    const pr::Lectura l = pr::leer(ruta);
    // A missing file is not an error, just no entries.
    QVERIFY(!l.existe);
    QCOMPARE(l.error, QString());
    QVERIFY(l.entradas.isEmpty());
    const pr::Entrada e = entrada("2026-12-14T18:00:00+01:00", Clase::Correo, QStringLiteral("a@b"),
                                  QStringLiteral("x"));
    // With no file, nothing is found to take out or move, and nothing is created.
    QVERIFY(!pr::quitar(ruta, e));
    QVERIFY(!pr::cambiarHora(ruta, e, hora("2026-12-15T18:00:00+01:00")));
    QCOMPARE(ficheros(dir.path()), QStringList());
    // The last message gone, the folder is as it was before any.
    pr::anadir(ruta, e);
    QCOMPARE(ficheros(dir.path()), QStringList{pr::kFichero});
    QVERIFY(pr::quitar(ruta, e));
    QCOMPARE(ficheros(dir.path()), QStringList());
}

void TstArchivoProgramados::anadirQuitarCambiar()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    const pr::Entrada a = entrada("2026-12-14T20:00:00+01:00", Clase::Correo, "a@x", "a");
    const pr::Entrada b = entrada("2026-12-14T18:00:00+01:00", Clase::MoviStar, "600000001", "b");
    const pr::Entrada c = entrada("2026-12-14T19:00:00+01:00", Clase::Airtel, "600000002", "c");
    // The three are added out of time order: a at 20:00, b at 18:00, c at 19:00.
    pr::anadir(ruta, a);
    pr::anadir(ruta, b);
    pr::anadir(ruta, c);
    auto textos = [&ruta] {
        QString t;
        for (const pr::Entrada &e : pr::leer(ruta).entradas)
            t += e.texto;
        return t;
    };
    // By time, whatever the order they were scheduled in.
    QCOMPARE(textos(), QStringLiteral("bca"));
    // b moves to 21:00, so the order becomes c (19:00), a (20:00), b (21:00).
    QVERIFY(pr::cambiarHora(ruta, b, hora("2026-12-14T21:00:00+01:00")));
    QCOMPARE(textos(), QStringLiteral("cab"));
    // The old entry is gone: moving or taking it out again finds nothing.
    QVERIFY(!pr::cambiarHora(ruta, b, hora("2026-12-14T22:00:00+01:00")));
    QVERIFY(!pr::quitar(ruta, b));
    QVERIFY(pr::quitar(ruta, c));
    QCOMPARE(textos(), QStringLiteral("ab"));
    // A time with milliseconds is kept to the second, and found again as the file holds it.
    pr::Entrada d = entrada("2026-12-14T20:30:00+01:00", Clase::Correo, "d@x", "d");
    // The 700 ms are not written, since the file keeps whole seconds.
    d.hora = d.hora.addMSecs(700);
    pr::anadir(ruta, d);
    // The order is now a (20:00), d (20:30), b (21:00), so d is at index 1.
    const pr::Entrada leida = pr::leer(ruta).entradas.at(1);
    QCOMPARE(leida.texto, QStringLiteral("d"));
    QCOMPARE(leida.hora, hora("2026-12-14T20:30:00+01:00"));
    // The entry as read back, to the second, is what quitar finds.
    QVERIFY(pr::quitar(ruta, leida));
}

void TstArchivoProgramados::mismaHoraEnSuOrden()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    // The same second, written with two offsets; and two identical messages.
    const pr::Entrada p = entrada("2026-12-14T18:00:00+01:00", Clase::Correo, "a@x", "1");
    // 17:00+00:00 is the same instant as 18:00+01:00, so p, q and r share one second.
    const pr::Entrada q = entrada("2026-12-14T17:00:00+00:00", Clase::Correo, "a@x", "2");
    const pr::Entrada r = entrada("2026-12-14T18:00:00+01:00", Clase::Correo, "a@x", "3");
    for (const pr::Entrada &e : {p, q, r, r})
        pr::anadir(ruta, e);
    QString t;
    for (const pr::Entrada &e : pr::leer(ruta).entradas)
        t += e.texto;
    // Ties keep the order they were added in, and the duplicate r is stored twice.
    QCOMPARE(t, QStringLiteral("1233"));
    // Taking out one of two equal messages leaves the other.
    QVERIFY(pr::quitar(ruta, r));
    // One r goes, and four entries become three.
    QCOMPARE(pr::leer(ruta).entradas.size(), 3);
    // A list in another order is put in order of time, keeping the order within a second.
    const QList<pr::Entrada> o =
        pr::ordenadas({entrada("2026-12-14T19:00:00+01:00", Clase::Correo, "", "x"), q, p,
                       entrada("2026-12-14T09:00:00+01:00", Clase::Correo, "", "y")});
    t.clear();
    for (const pr::Entrada &e : o)
        t += e.texto;
    QCOMPARE(t, QStringLiteral("y21x"));
}

void TstArchivoProgramados::grabarFalloDejaElFichero_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("disco lleno") << QStringLiteral("lleno");
    QTest::newRow("carpeta de solo lectura, como usuario") << QStringLiteral("carpeta");
    QTest::newRow("un carácter que Windows-1252 no tiene") << QStringLiteral("caracter");
}

void TstArchivoProgramados::grabarFalloDejaElFichero()
{
    QFETCH(QString, como);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    const pr::Entrada viejo =
        entrada("2026-12-14T18:00:00+01:00", Clase::MoviStar, "600123456", "el que estaba");
    pr::anadir(ruta, viejo);
    const QByteArray antes = test::readFile(ruta);
    pr::Entrada nuevo =
        entrada("2026-12-14T19:00:00+01:00", Clase::Correo, "b@x", QString(2000, QLatin1Char('n')));
    QString error;
    if (como == QLatin1String("lleno")) {
        // The file-size limit allows only 10 bytes more than the current file, so writing the new
        // entry fails partway.
        test::FileSizeLimit limite(antes.size() + 10);
        error = test::errorOf([&] { pr::anadir(ruta, nuevo); });
    } else if (como == QLatin1String("carpeta")) {
        // The file stays readable but the folder loses its write bit; the unprivileged user then
        // can neither create beside it nor rewrite it.
        QVERIFY(::chmod(QFile::encodeName(ruta).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        test::ComoUsuario usuario;
        // Neither a new file beside it nor the old one rewritten: the file is root's.
        error = test::errorOf([&] { pr::anadir(ruta, nuevo); });
    } else {
        // The emoji is outside the encoding, so the write is refused.
        nuevo.texto = QStringLiteral("un emoji \U0001F600");
        error = test::errorOf([&] { pr::anadir(ruta, nuevo); });
    }
    QVERIFY2(error.startsWith(QStringLiteral("No se ha podido grabar \"programados.txt\": ")),
             qPrintable(error));
    // On every kind of failure the old bytes remain.
    QCOMPARE(test::readFile(ruta), antes);
    // No temporary or partial file is left in the folder.
    QCOMPARE(ficheros(dir.path()), QStringList{pr::kFichero});
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
}

void TstArchivoProgramados::demasiadoGrande()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(pr::kFichero);
    // A file past the bound is damaged, whatever it holds; it is not even parsed.
    QByteArray grande;
    const QByteArray linea("2026-12-14T18:00:00+01:00\tcorreo\ta@b\t" + QByteArray(1000, 'x') +
                           "\n");
    // The loop stops only once the bytes are strictly past kTamMaximo.
    while (grande.size() <= pr::kTamMaximo)
        grande += linea;
    test::writeFile(ruta, grande);
    // The size alone decides: the lines here are otherwise well formed.
    QVERIFY(pr::leer(ruta).error.contains(QStringLiteral("ocupa más de 4 MiB")));
    // And what would make one is refused before it is written.
    QVERIFY(QFile::remove(ruta));
    // The text alone is kTamMaximo characters, so the whole file would be past the bound.
    const pr::Entrada enorme = entrada("2026-12-14T18:00:00+01:00", Clase::Correo, "a@b",
                                       QString(int(pr::kTamMaximo), QLatin1Char('x')));
    QVERIFY(test::errorOf([&] {
                pr::anadir(ruta, enorme);
            }).contains(QStringLiteral("pasarían de 4 MiB")));
    // The refusal comes before anything is written, so the folder stays empty.
    QCOMPARE(ficheros(dir.path()), QStringList());
}

// QTEST_GUILESS_MAIN needs only a core application, since no widgets are used.
QTEST_GUILESS_MAIN(TstArchivoProgramados)
#include "tst_archivoprogramados.moc"
