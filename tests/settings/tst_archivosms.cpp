// The settings file on its own: how its bytes read, how the settings are written, and
// what a write that fails leaves behind.
#include "settings/ArchivoSms.h"

#include "platform/IoError.h"
#include "CoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace pulsara;
using archivo_sms::Ajustes;

Q_DECLARE_METATYPE(std::optional<qint32>)

class TestArchivoSms : public QObject
{
    Q_OBJECT

private slots:
    void analizar_data();
    void analizar();
    void componerExacto();
    void idaYVuelta_data();
    void idaYVuelta();
    void sinFichero_data();
    void sinFichero();
    void mayorQueElLimite_data();
    void mayorQueElLimite();
    void grabarSaltoDeLinea_data();
    void grabarSaltoDeLinea();
    void grabarFallido_data();
    void grabarFallido();
    void grabarSinEspacioDejaElViejo();
    void grabarSoloLecturaDejaElViejo();
};

namespace
{

// Builds the first six lines of a file, each ended by CR LF, with the sixth line (the flag) given
// by the caller; rows add a seventh line after it, or leave it off to test a missing colour.
QByteArray seis(const QByteArray &sexta = "Falso")
{
    return "smtp.correo.es\r\njuan\r\nJuan\r\njuan@correo.es\r\nMoviStar\r\n" + sexta + "\r\n";
}

// Full settings with non-ASCII letters in the name and operator, the flag set and a colour, used
// as known content to write and compare; componerExacto shows the exact bytes they compose to.
Ajustes ejemplo()
{
    Ajustes a;
    a.servidor = QStringLiteral("smtp.correo.es");
    a.usuario = QStringLiteral("juan");
    a.nombre_remitente = QStringLiteral("Juan Pérez");
    a.correo_remitente = QStringLiteral("juan@correo.es");
    a.compania = QStringLiteral("Sin Compañia");
    a.aviso_visto = true;
    a.color = 255;
    return a;
}

} // namespace

// Table for parsing raw bytes without touching disk: each row gives the bytes, the five expected
// text lines, the flag, the colour or none, and the expected conversion error, empty when there is
// none.
void TestArchivoSms::analizar_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("textos"); // lines 1 to 5
    QTest::addColumn<bool>("aviso");
    QTest::addColumn<std::optional<qint32>>("color");
    QTest::addColumn<QString>("error");

    const QStringList normales{"smtp.correo.es", "juan", "Juan", "juan@correo.es", "MoviStar"};
    // An empty optional, expected whenever the seventh line is absent or fails to convert.
    const std::optional<qint32> sinColor;

    QTest::newRow("seven lines, Windows-1252 text decoded")
        << QByteArray("smtp\r\nj\xfa\r\nJos\xe9\r\nj@c.es\r\nAirtel\r\nVerdadero\r\n255\r\n")
        << QStringList{"smtp", "jú", "José", "j@c.es", "Airtel"} << true
        << std::optional<qint32>(255) << QString();
    QTest::newRow("empty file: all empty, no colour")
        << QByteArray() << QStringList{"", "", "", "", ""} << false << sinColor << QString();
    QTest::newRow("four lines: operator empty, flag false, no colour")
        << QByteArray("a\r\nb\r\nc\r\nd\r\n") << QStringList{"a", "b", "c", "d", ""} << false
        << sinColor << QString();
    QTest::newRow("six lines: no colour")
        << seis("Verdadero") << normales << true << sinColor << QString();
    // Only the exact spelling "Verdadero" sets the flag, yet the seventh line is still parsed,
    // here giving 5.
    QTest::newRow("lower-case verdadero is not true")
        << seis("verdadero") + "5\r\n"
        << normales << false << std::optional<qint32>(5) << QString();
    QTest::newRow("Verdadero with a trailing space is not true")
        << seis("Verdadero ") << normales << false << sinColor << QString();
    // A bad seventh line still delivers the first six lines; the error quotes the line as found,
    // here empty, and the colour stays unset.
    QTest::newRow("empty seventh line: conversion error, earlier lines delivered")
        << seis("Verdadero") + "\r\n"
        << normales << true << sinColor << QStringLiteral("'' is not a valid integer value");
    QTest::newRow("non-numeric seventh line")
        << seis() + "abc\r\n"
        << normales << false << sinColor << QStringLiteral("'abc' is not a valid integer value");
    QTest::newRow("spaces around the number are no number")
        << seis() + " 5\r\n"
        << normales << false << sinColor << QStringLiteral("' 5' is not a valid integer value");
    // 2147483648 is one more than the largest qint32, so conversion fails instead of wrapping
    // round.
    QTest::newRow("number beyond 32 bits")
        << seis() + "2147483648\r\n"
        << normales << false << sinColor
        << QStringLiteral("'2147483648' is not a valid integer value");
    QTest::newRow("negative seventh line taken as it is")
        << seis() + "-2147483643\r\n"
        << normales << false << std::optional<qint32>(-2147483643) << QString();
    QTest::newRow("leading and trailing spaces kept")
        << QByteArray("  smtp \r\n u\r\nn  \r\n\t c \r\n Airtel \r\nFalso\r\n1\r\n")
        << QStringList{"  smtp ", " u", "n  ", "\t c ", " Airtel "} << false
        << std::optional<qint32>(1) << QString();
    // Only CR ends a line: an LF with no CR before it stays in the text, so "smtp\nhost" is one
    // line and "u\n\r\n" gives "u\n".
    QTest::newRow("LF alone stays inside the line")
        << QByteArray("smtp\nhost\r\nu\n\r\nn\r\nc\r\no\r\nFalso\r\n7\r\n")
        << QStringList{"smtp\nhost", "u\n", "n", "c", "o"} << false << std::optional<qint32>(7)
        << QString();
    // The trailing LF becomes part of the colour text, so "7\n" fails conversion.
    QTest::newRow("LF alone after the number is part of the seventh line")
        << seis() + "7\n"
        << normales << false << sinColor << QStringLiteral("'7\n' is not a valid integer value");
    // CR alone is a line end, and the last line needs no terminator: the final "9" is still read
    // as the colour.
    QTest::newRow("CR alone ends a line")
        << QByteArray("a\rb\rc\rd\re\rVerdadero\r9") << QStringList{"a", "b", "c", "d", "e"} << true
        << std::optional<qint32>(9) << QString();
    QTest::newRow("last line without CR LF")
        << seis() + "12639424" << normales << false << std::optional<qint32>(12639424) << QString();
    QTest::newRow("file ending inside line 3")
        << QByteArray("a\r\nb\r\nJu") << QStringList{"a", "b", "Ju", "", ""} << false << sinColor
        << QString();
    // The closing CR ends the sixth line with nothing after it, so there is no seventh line at
    // all, rather than an empty one that would raise a conversion error.
    QTest::newRow("sixth line ending in CR alone at the end: no colour")
        << QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\nVerdadero\r")
        << QStringList{"a", "b", "c", "d", "e"} << true << sinColor << QString();
    // Parsing stops after line seven: later lines neither change the settings nor raise an error.
    QTest::newRow("text after the seventh line ignored")
        << seis() + "5\r\nbasura\r\n6\r\n"
        << normales << false << std::optional<qint32>(5) << QString();
}

// Runs archivo_sms::analizar on each row's bytes and checks the five texts, flag, colour and
// error; leido is expected true in every row, even when the colour fails to convert.
void TestArchivoSms::analizar()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, textos);
    QFETCH(bool, aviso);
    QFETCH(std::optional<qint32>, color);
    QFETCH(QString, error);

    const archivo_sms::Lectura l = archivo_sms::analizar(bytes);
    const Ajustes &a = l.ajustes;
    QCOMPARE(
        (QStringList{a.servidor, a.usuario, a.nombre_remitente, a.correo_remitente, a.compania}),
        textos);
    QCOMPARE(a.aviso_visto, aviso);
    QCOMPARE(a.color, color);
    QCOMPARE(l.error, error);
    QVERIFY(l.leido);
}

// Pins the exact bytes written: non-ASCII letters as single Windows-1252 bytes, the flag as
// Verdadero or Falso, the colour in decimal, and CR LF after every line including the last.
void TestArchivoSms::componerExacto()
{
    QCOMPARE(archivo_sms::componer(ejemplo()),
             QByteArray("smtp.correo.es\r\njuan\r\nJuan P\xe9rez\r\njuan@correo.es\r\n"
                        "Sin Compa\xf1ia\r\nVerdadero\r\n255\r\n"));
    // Default settings give five empty lines and Falso; a negative colour is written with its
    // minus sign.
    Ajustes vacios;
    vacios.color = -2147483643;
    QCOMPARE(archivo_sms::componer(vacios),
             QByteArray("\r\n\r\n\r\n\r\n\r\nFalso\r\n-2147483643\r\n"));
}

// Texts chosen for the hard cases of a write followed by a read: empty, spaces at the ends, an LF
// inside a line, and characters beyond ASCII that Windows-1252 holds.
void TestArchivoSms::idaYVuelta_data()
{
    QTest::addColumn<QString>("texto");
    QTest::newRow("plain") << QStringLiteral("smtp.correo.es");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces at both ends") << QStringLiteral("  con espacios  ");
    QTest::newRow("LF inside") << QStringLiteral("dos\nlíneas");
    QTest::newRow("Windows-1252 beyond ASCII") << QStringLiteral("Año € ‰ ÿ");
}

// Whatever the settings hold comes back the same after a write and a read.
void TestArchivoSms::idaYVuelta()
{
    QFETCH(QString, texto);
    // QTemporaryDir deletes the directory and its content when it goes out of scope, so each row
    // starts from an empty folder.
    QTemporaryDir dir;
    const QString ruta = dir.filePath(archivo_sms::kFichero);
    Ajustes a;
    a.servidor = texto;
    // The suffix here and the prefix on the address make these two lines differ from their
    // neighbours, so a line shifted by one would fail its comparison.
    a.usuario = texto + QLatin1Char('u');
    a.nombre_remitente = texto;
    a.correo_remitente = QLatin1Char(' ') + texto;
    a.compania = texto;
    a.aviso_visto = true;
    // A negative colour checks that the sign survives the round trip.
    a.color = -5;
    archivo_sms::grabar(ruta, a);
    const archivo_sms::Lectura l = archivo_sms::leer(ruta);
    QVERIFY(l.existe);
    QVERIFY(l.leido);
    QCOMPARE(l.error, QString());
    QCOMPARE(l.ajustes.servidor, a.servidor);
    QCOMPARE(l.ajustes.usuario, a.usuario);
    QCOMPARE(l.ajustes.nombre_remitente, a.nombre_remitente);
    QCOMPARE(l.ajustes.correo_remitente, a.correo_remitente);
    QCOMPARE(l.ajustes.compania, a.compania);
    QCOMPARE(l.ajustes.aviso_visto, true);
    QCOMPARE(l.ajustes.color, a.color);
}

// Paths that lead to no readable regular file; the error column is empty when leer must treat the
// path as absent, otherwise it is the first line of the expected message.
void TestArchivoSms::sinFichero_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("error"); // empty: read as no file; then the path
    QTest::newRow("nothing there: no file") << QStringLiteral("nada") << QString();
    QTest::newRow("a link to nothing: no file yet") << QStringLiteral("colgante") << QString();
    QTest::newRow("unreadable") << QStringLiteral("ilegible")
                                << QStringLiteral("File access denied");
    QTest::newRow("a folder: unreadable")
        << QStringLiteral("carpeta") << QStringLiteral("File access denied");
    QTest::newRow("a link loop: unreadable")
        << QStringLiteral("bucle") << QStringLiteral("Invalid filename");
}

void TestArchivoSms::sinFichero()
{
    QFETCH(QString, caso);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(archivo_sms::kFichero);
    // Prepares the path per case: a symlink to a missing name, a directory, a symlink to itself,
    // or a real file left with only the owner's write bit; "nada" leaves the path untouched.
    if (caso == QLatin1String("colgante"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("no-hay")), ruta));
    else if (caso == QLatin1String("carpeta"))
        QVERIFY(QDir(dir.path()).mkdir(archivo_sms::kFichero));
    else if (caso == QLatin1String("bucle"))
        QVERIFY(QFile::link(ruta, ruta));
    else if (caso == QLatin1String("ilegible")) {
        test::writeFile(ruta, seis());
        QVERIFY(QFile::setPermissions(ruta, QFileDevice::WriteOwner));
    }
    // Root ignores the missing read bit, so this case could not fail; it is skipped before
    // reading.
    if (caso == QLatin1String("ilegible") && ::geteuid() == 0)
        QSKIP("root reads any file");
    const archivo_sms::Lectura lectura = archivo_sms::leer(ruta);
    // existe is true exactly when an error is expected: a dangling link counts as no file, while a
    // directory or a link loop counts as present but unreadable.
    QCOMPARE(lectura.existe, !error.isEmpty());
    // Nothing is read: the start changes nothing and shows the error, the file named.
    QVERIFY(!lectura.leido);
    // The expected message is the error text, a newline, then the full path.
    QCOMPARE(lectura.error, error.isEmpty() ? QString() : error + QLatin1Char('\n') + ruta);
}

void TestArchivoSms::mayorQueElLimite_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<std::optional<qint32>>("color");
    const qint64 limite = archivo_sms::kTamMaximo;
    // Exactly the limit: the six lines, plus 3 bytes for "5\r\n", plus filler of limite minus
    // both, add up to limite bytes.
    QTest::newRow("the limit itself: sound")
        << seis() + "5\r\n" + QByteArray(limite - seis().size() - 3, 'x') << "smtp.correo.es"
        << std::optional<qint32>(5);
    QTest::newRow("seven lines and a huge tail") << seis() + "5\r\n" + QByteArray(limite, 'x')
                                                 << "smtp.correo.es" << std::optional<qint32>(5);
    // The colour line alone is longer than the limit, so the server is still read but no colour is
    // delivered.
    QTest::newRow("a colour line past the limit") << seis() + QByteArray(limite, '7') + "\r\n"
                                                  << "smtp.correo.es" << std::optional<qint32>();
    // The first line alone passes the limit, so not even the server is delivered.
    QTest::newRow("one huge first line") << QByteArray(limite + 1, 's') + "\r\n"
                                         << "" << std::optional<qint32>();
}

// A file over the limit is not read past it and is reported, and stays as it is.
void TestArchivoSms::mayorQueElLimite()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, servidor);
    QFETCH(std::optional<qint32>, color);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(archivo_sms::kFichero);
    test::writeFile(ruta, bytes);
    const archivo_sms::Lectura l = archivo_sms::leer(ruta);
    QVERIFY(l.existe);
    QVERIFY(l.leido);
    QCOMPARE(l.ajustes.servidor, servidor);
    QCOMPARE(l.ajustes.color, color);
    // Size alone picks the message: a file of exactly kTamMaximo bytes reads without error, any
    // larger one gets the damage message, while lines before the cut are still delivered.
    if (bytes.size() <= archivo_sms::kTamMaximo)
        QCOMPARE(l.error, QString());
    else
        QCOMPARE(l.error, QStringLiteral("El fichero \"sms.ini\" está dañado: ocupa más de 1 MiB"));
    // Reading an oversized file neither truncates nor rewrites it.
    QCOMPARE(QFileInfo(ruta).size(), bytes.size());
}

void TestArchivoSms::grabarSaltoDeLinea_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("salto");
    QTest::newRow("CR LF in the server") << QStringLiteral("servidor") << QStringLiteral("\r\n");
    QTest::newRow("CR in the user") << QStringLiteral("usuario") << QStringLiteral("\r");
    QTest::newRow("CR in the name") << QStringLiteral("nombre") << QStringLiteral("\r");
    QTest::newRow("CR LF in the address") << QStringLiteral("correo") << QStringLiteral("\r\n");
    QTest::newRow("CR in the operator") << QStringLiteral("compania") << QStringLiteral("\r");
}

// A CR inside a setting would end its line early and shift the lines after it at the next
// start: the save is refused and the old file stays.
void TestArchivoSms::grabarSaltoDeLinea()
{
    QFETCH(QString, campo);
    QFETCH(QString, salto);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(archivo_sms::kFichero);
    const QByteArray antes = archivo_sms::componer(ejemplo());
    test::writeFile(ruta, antes);
    Ajustes a = ejemplo();
    // Picks the field to spoil by name; any name not matched falls through to compania.
    QString *texto = campo == QLatin1String("servidor")  ? &a.servidor
                     : campo == QLatin1String("usuario") ? &a.usuario
                     : campo == QLatin1String("nombre")  ? &a.nombre_remitente
                     : campo == QLatin1String("correo")  ? &a.correo_remitente
                                                         : &a.compania;
    // The break goes at position 2 with more text after it, so it sits inside the setting and not
    // at an end.
    texto->insert(2, salto + QStringLiteral("MAIL FROM:<x@y>"));
    QCOMPARE(test::errorOf([&] { archivo_sms::grabar(ruta, a); }),
             QStringLiteral("Un ajuste tiene un salto de línea: no se graba \"sms.ini\"."));
    // Both the old bytes and a folder holding only sms.ini are required, so a refused save may
    // leave no scratch file either.
    QCOMPARE(test::readFile(ruta), antes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sms.ini"});
}

void TestArchivoSms::grabarFallido_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("a folder where the file goes") << QStringLiteral("carpeta");
    QTest::newRow("the parent is a regular file") << QStringLiteral("padre");
}

// Two ways the target cannot become a file: a directory already sits there holding testigo, or its
// parent path is the regular file testigo itself. grabar must throw and leave testigo as it was.
void TestArchivoSms::grabarFallido()
{
    QFETCH(QString, caso);
    QTemporaryDir dir;
    QString ruta;
    QString testigo; // a file that must come through untouched
    if (caso == QLatin1String("carpeta")) {
        ruta = dir.filePath(archivo_sms::kFichero);
        testigo = ruta + QStringLiteral("/dentro");
    } else {
        testigo = dir.filePath(QStringLiteral("fichero"));
        ruta = testigo + QLatin1Char('/') + archivo_sms::kFichero;
    }
    test::writeFile(testigo, "viejo");
    QVERIFY_THROWS_EXCEPTION(IoError, archivo_sms::grabar(ruta, ejemplo()));
    QCOMPARE(test::readFile(testigo), QByteArray("viejo"));
    // The folder may hold only the entry the case created: the directory standing in for the file,
    // or the file "fichero".
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(caso == QLatin1String("carpeta") ? ruta : testigo).fileName()});
}

// The disk fills up in the middle of the write: the old file stays whole and no scratch
// file is left behind. A file size limit stands in for the full disk.
void TestArchivoSms::grabarSinEspacioDejaElViejo()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(archivo_sms::kFichero);
    // Old content is the composition of default settings, a known value to compare after the
    // failed write.
    const QByteArray viejo = archivo_sms::componer(Ajustes());
    test::writeFile(ruta, viejo);

    Ajustes nuevo = ejemplo();
    // A 200-character name takes the content well past the 64-byte cap, so the write fails partway
    // through.
    nuevo.nombre_remitente = QString(200, QLatin1Char('x'));
    bool fallo = false;
    QString texto;
    try {
        // The cap lives only inside the try block, so the checks below run without it.
        const test::FileSizeLimit limite(64);
        archivo_sms::grabar(ruta, nuevo);
    } catch (const IoError &e) {
        fallo = true;
        texto = e.text();
    }

    QVERIFY(fallo);
    // The cap must be reported with the same text as a full disk, not as a generic write error.
    QCOMPARE(texto, QStringLiteral("Disk full"));
    QCOMPARE(test::readFile(ruta), viejo);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{archivo_sms::kFichero});
}

// A read-only settings file is not replaced behind the user's back. Root writes whatever
// the permissions say, so under root the write runs in a child process as "nobody".
void TestArchivoSms::grabarSoloLecturaDejaElViejo()
{
    QTemporaryDir dir;
    // The directory is open to everyone, including the unprivileged child, so nothing in the
    // directory's own mode stands in the way; only the file's read-only bits can stop the save.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::WriteOther | QFile::ExeOther));
    const QString ruta = dir.filePath(archivo_sms::kFichero);
    test::writeFile(ruta, "viejo\r\n");
    // Read-only for owner, group and others.
    QVERIFY(QFile::setPermissions(ruta, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const Ajustes nuevo = ejemplo();

    if (::geteuid() != 0) {
        QVERIFY_THROWS_EXCEPTION(IoError, archivo_sms::grabar(ruta, nuevo));
    } else {
        // The child reports by exit code: 0 for the expected IoError, 1 when the write went
        // through, 2 for any other exception, 3 when dropping privileges failed. _exit skips
        // destructors and atexit handlers, so the child does not tear down the parent's temporary
        // directory or test state.
        const pid_t hijo = ::fork();
        QVERIFY(hijo >= 0);
        if (hijo == 0) {
            // The group is changed first, since after the user is dropped the process may no
            // longer change its group.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            try {
                archivo_sms::grabar(ruta, nuevo);
                ::_exit(1);
            } catch (const IoError &) {
                ::_exit(0);
            } catch (...) {
                ::_exit(2);
            }
        }
        int estado = 0;
        // Waits for this child only; a child killed by a signal fails WIFEXITED, and any exit code
        // other than 0 fails the comparison.
        QCOMPARE(::waitpid(hijo, &estado, 0), hijo);
        QVERIFY(WIFEXITED(estado));
        QCOMPARE(WEXITSTATUS(estado), 0); // 1: written anyway
    }
    // In both branches the file must still hold its old content.
    QCOMPARE(test::readFile(ruta), QByteArray("viejo\r\n"));
}

// QTEST_GUILESS_MAIN provides main with a QCoreApplication; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestArchivoSms)
#include "tst_archivosms.moc"
