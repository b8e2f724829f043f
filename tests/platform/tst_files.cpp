/*
 * Qt Test cases for the platform file helpers: the code-page conversion, RawFile reads,
 * replaceFile and appendToFile writes, leftover-temporary cleanup, IoError texts and toInt32
 * parsing. Each write case works in its own QTemporaryDir and checks both the bytes that result
 * and the folder listing, so a stray temporary file or a replaced link shows up as a failure.
 * Inode numbers taken before and after a write tell a rename, which gives the path a new inode,
 * from a write in place, which keeps it. Disk-full cases run inside a test::FileSizeLimit scope,
 * and the read-only-folder case runs in a forked child whose exit status carries the outcome.
 */
#include "CoreTestSupport.h"

#include "platform/Cp1252.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pulsara;

// Each slot ending in _data fills the table that QTest uses to run the slot of the same name once
// per row.
class TstFiles : public QObject
{
    Q_OBJECT
private slots:
    void cp1252TodosLosBytes();
    void cp1252_data();
    void cp1252();
    void lecturaCorta();
    void reemplazar();
    void reemplazoFallido_data();
    void reemplazoFallido();
    void anadir();
    void anadirEnteroONada();
    void soloFicheros_data();
    void soloFicheros();
    void sinCambiosNadaSeEscribe();
    void diferenciaEnUnTrozo_data();
    void diferenciaEnUnTrozo();
    void enlaceRoto_data();
    void enlaceRoto();
    void restosTemporales();
    void carpetaSinEscritura_data();
    void carpetaSinEscritura();
    void errores_data();
    void errores();
    void entero_data();
    void entero();
};

void TstFiles::cp1252TodosLosBytes()
{
    QByteArray todos;
    // Every byte value from 0 to 255 must decode to one character and encode back to itself, so no
    // byte is lost on a round trip.
    for (int b = 0; b < 256; ++b)
        todos.append(char(b));
    const QString texto = cp1252::decode(todos);
    QCOMPARE(texto.size(), 256);
    QVERIFY(cp1252::canEncode(texto));
    QCOMPARE(cp1252::encode(texto), todos);
}

void TstFiles::cp1252_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("accented Spanish") << "Compañía ¿sí?"
                                      << QByteArray("Compa\xF1\xED"
                                                    "a \xBFs\xED?");
    QTest::newRow("euro sign and quotes") << "€ “x”" << QByteArray("\x80 \x93x\x94");
    // A character with no place in the code page is written as '?', and canEncode must report it.
    QTest::newRow("outside the code page") << "Ωx" << QByteArray("?x");
}

void TstFiles::cp1252()
{
    QFETCH(QString, texto);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp1252::encode(texto), bytes);
    // Only the row with U+03A9 holds a character outside the code page, so canEncode must be false
    // exactly there.
    QCOMPARE(cp1252::canEncode(texto), !texto.contains(QChar(0x3A9)));
}

void TstFiles::lecturaCorta()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("f");
    test::writeFile(ruta, QByteArray(300, 'a'));
    RawFile f(ruta, RawFile::Mode::ReadWrite);
    // Of the 300 bytes, the first 212 come back whole; the second call asks for 212 with only 88
    // left, and it must throw rather than return a short buffer.
    QCOMPARE(f.read(212).size(), 212);
    try {
        f.read(212);
        QFAIL("a short read must fail");
    } catch (const IoError &e) {
        // This is the same code that the errores table maps to this text.
        QCOMPARE(e.code(), 100);
        QCOMPARE(e.text(), QStringLiteral("Read beyond end of file"));
        // The file is known apart from the text.
        QCOMPARE(e.file(), ruta);
    }
}

void TstFiles::reemplazar()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("datos.txt");
    replaceFile(ruta, "uno");
    QCOMPARE(test::readFile(ruta), QByteArray("uno"));
    QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner);
    replaceFile(ruta, "dos");
    QCOMPARE(test::readFile(ruta), QByteArray("dos"));
    // The owner-only mode set before the rewrite must survive it: the mask checks that ReadOther
    // is still off after replaceFile.
    QCOMPARE(QFileInfo(ruta).permissions() &
                 (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
             QFile::ReadOwner | QFile::WriteOwner);
    // Nothing is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"datos.txt"});
    // A link stays a link; the file it points to takes the new content.
    const QString enlace = dir.filePath("enlace.txt");
    // Writing through the link must follow it, not swap the link for a regular file.
    QVERIFY(QFile::link(ruta, enlace));
    replaceFile(enlace, "tres");
    QVERIFY(QFileInfo(enlace).isSymLink());
    QCOMPARE(test::readFile(ruta), QByteArray("tres"));
}

void TstFiles::reemplazoFallido_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("a folder where the file must go") << "carpeta";
    QTest::newRow("a folder that is a regular file") << "padre";
}

void TstFiles::reemplazoFallido()
{
    QFETCH(QString, caso);
    QTemporaryDir dir;
    QString ruta;
    if (caso == QLatin1String("carpeta")) {
        ruta = dir.filePath("datos.txt");
        // datos.txt becomes a folder with a subfolder inside, so no file can take its place.
        QDir(dir.path()).mkpath("datos.txt/dentro");
    } else {
        test::writeFile(dir.filePath("padre"), "soy un fichero");
        // The parent of this path is a regular file, so nothing can be created under it.
        ruta = dir.filePath("padre/datos.txt");
    }
    try {
        replaceFile(ruta, "nuevo");
        QFAIL("the write must fail");
    } catch (const IoError &e) {
        QVERIFY(!e.text().isEmpty());
    }
    if (caso == QLatin1String("carpeta"))
        QVERIFY(QFileInfo(ruta).isDir());
    else
        QCOMPARE(test::readFile(dir.filePath("padre")), QByteArray("soy un fichero"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(".XXXXXX").size(), 0);
    // Exactly one entry is left: the folder or the parent file that the case made.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot)
                 .size(),
             1);
}

void TstFiles::anadir()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("log");
    appendToFile(ruta, "a\r\n");
    appendToFile(ruta, "b\r\n");
    QCOMPARE(test::readFile(ruta), QByteArray("a\r\nb\r\n"));
    // fileExists must answer false for a folder.
    QVERIFY(!fileExists(dir.path()));
}

namespace
{

// The I/O error the action throws: its text, or an empty text when it throws none.
template <typename Action> QString ioErrorOf(Action action)
{
    try {
        action();
    } catch (const IoError &e) {
        return e.text();
    }
    // No IoError was thrown; the empty text stands for success in the comparisons.
    return QString();
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    // 0 is returned when stat fails, so two failed lookups compare equal.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList entries(const QString &folder)
{
    // Hidden, system and folder entries are all listed and sorted by name, so temporaries, fifos
    // and sockets show up and the list compares with a sorted QStringList.
    return QDir(folder).entryList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

void TstFiles::anadirEnteroONada()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("mensajes.log");
    const QByteArray antes = "El dia 1 envio:\r\nHola\r\n\r\n";
    test::writeFile(ruta, antes);
    {
        // Room for part of the entry only, as on a disk that fills up during the write.
        test::FileSizeLimit limite(antes.size() + 5);
        // The old content is 25 bytes, so the limit is 30 and only 5 of the 40 new bytes could
        // land; the append must report Disk full and leave none of them.
        QCOMPARE(ioErrorOf([&] { appendToFile(ruta, QByteArray(40, 'x')); }),
                 QStringLiteral("Disk full"));
    }
    QCOMPARE(test::readFile(ruta), antes);
    // A later append starts right after the old content, with no partial bytes left between them.
    appendToFile(ruta, "siguiente\r\n");
    QCOMPARE(test::readFile(ruta), antes + "siguiente\r\n");
}

void TstFiles::soloFicheros_data()
{
    QTest::addColumn<QString>("clase");
    QTest::addColumn<QString>("operacion");
    // Four kinds times four operations give 16 rows.
    for (const char *clase : {"fifo", "socket", "folder", "device"})
        for (const char *operacion : {"read", "open", "append", "replace"})
            QTest::addRow("%s, %s", clase, operacion) << clase << operacion;
}

void TstFiles::soloFicheros()
{
    QFETCH(QString, clase);
    QFETCH(QString, operacion);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("sms.ini");
    const QByteArray nativa = QFile::encodeName(ruta);
    int socketFd = -1;
    if (clase == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(nativa.constData(), 0666), 0);
    } else if (clase == QLatin1String("socket")) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path must also hold the terminating zero, which the zero-initialised addr supplies,
        // hence the strict comparison.
        QVERIFY(size_t(nativa.size()) < sizeof addr.sun_path);
        memcpy(addr.sun_path, nativa.constData(), size_t(nativa.size()));
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        QCOMPARE(::listen(socketFd, 1), 0);
    } else if (clase == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir("sms.ini"));
    } else {
        // The device kind is a symlink to a character device, so the check has to look at what the
        // link points to.
        QVERIFY(QFile::link("/dev/zero", ruta));
    }
    const QString error = ioErrorOf([&] {
        if (operacion == QLatin1String("read"))
            readFile(ruta);
        else if (operacion == QLatin1String("open"))
            RawFile(ruta, RawFile::Mode::ReadWrite);
        else if (operacion == QLatin1String("append"))
            appendToFile(ruta, "x");
        else
            replaceFile(ruta, "x");
    });
    // The socket is closed before the comparisons, because a failing QCOMPARE returns from the
    // slot.
    if (socketFd >= 0)
        ::close(socketFd);
    QCOMPARE(error, QStringLiteral("File access denied"));
    // It is still what it was, and nothing lies beside it.
    const QFileInfo info(ruta);
    // isFile follows links, so it is false for the device link as well as for the fifo, socket and
    // folder.
    QCOMPARE(info.isFile(), false);
    QCOMPARE(entries(dir.path()), QStringList{"sms.ini"});
}

void TstFiles::sinCambiosNadaSeEscribe()
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath("nombres.txt");
    const QByteArray datos(3 * 153, 'a');
    test::writeFile(ruta, datos);
    const ino_t antes = inodeOf(ruta);
    {
        // A full disk: no new copy could be made.
        test::FileSizeLimit lleno(0);
        // The same bytes under a zero limit must succeed, which can only happen if nothing is
        // written.
        QCOMPARE(ioErrorOf([&] { replaceFile(ruta, datos); }), QString());
        // Different bytes need a new copy, and with no room that copy fails with Disk full.
        QCOMPARE(ioErrorOf([&] { replaceFile(ruta, QByteArray(3 * 153, 'b')); }),
                 QStringLiteral("Disk full"));
    }
    // The failed attempt leaves the inode, the content and the folder as they were.
    QCOMPARE(inodeOf(ruta), antes);
    QCOMPARE(test::readFile(ruta), datos);
    QCOMPARE(entries(dir.path()), QStringList{"nombres.txt"});
    // Different bytes of the same length still go through the rename.
    replaceFile(ruta, QByteArray(3 * 153, 'b'));
    QCOMPARE(test::readFile(ruta), QByteArray(3 * 153, 'b'));
    // A new inode shows that the content went to a new file renamed into place.
    QVERIFY(inodeOf(ruta) != antes);
}

void TstFiles::diferenciaEnUnTrozo_data()
{
    // A file of several pieces for the comparison, which reads it 64 KiB at a time, and for
    // the writing of content made piece by piece, 256 KiB at a time.
    QTest::addColumn<int>("donde"); // the byte that differs; -1 for none
    QTest::newRow("the same bytes") << -1;
    QTest::newRow("the first byte") << 0;
    QTest::newRow("the last byte of the first piece") << 65535;
    QTest::newRow("the first byte of the second piece") << 65536;
    QTest::newRow("the last byte of the first written piece") << 262143;
    // 262144 is 4 × 65536, the start of the second 256 KiB piece.
    QTest::newRow("the first byte of the second written piece") << 262144;
    // 600000 is a multiple of neither piece size, so the last piece of each is short.
    QTest::newRow("the last byte") << 600000 - 1;
}

void TstFiles::diferenciaEnUnTrozo()
{
    QFETCH(int, donde);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("nombres.txt");
    QByteArray viejo(600000, '\0');
    for (int i = 0; i < viejo.size(); ++i)
        viejo[i] = char(i * 7 + i / 251);
    QByteArray nuevo = viejo;
    if (donde >= 0)
        nuevo[donde] = char(~nuevo[donde]);
    // Both the content given whole and the content made piece by piece.
    for (const bool porTrozos : {false, true}) {
        test::writeFile(ruta, viejo);
        const ino_t antes = inodeOf(ruta);
        if (porTrozos)
            replaceFile(ruta, nuevo.size(), [&](char *out, qint64 desde, qint64 largo) {
                std::memcpy(out, nuevo.constData() + desde, size_t(largo));
            });
        else
            replaceFile(ruta, nuevo);
        QCOMPARE(test::readFile(ruta), nuevo);
        // Only identical content keeps the old inode; any difference goes through a new file.
        QCOMPARE(inodeOf(ruta) == antes, donde < 0);
        QCOMPARE(entries(dir.path()), QStringList{"nombres.txt"});
    }
}

void TstFiles::enlaceRoto_data()
{
    QTest::addColumn<QString>("destino"); // where the link points, relative to the folder
    QTest::addColumn<bool>("cadena");     // through a second link
    QTest::newRow("relative") << "datos/real.ini" << false;
    // An empty destino stands for the absolute path of real.
    QTest::newRow("absolute") << "" << false;
    QTest::newRow("through another link") << "datos/real.ini" << true;
}

void TstFiles::enlaceRoto()
{
    QFETCH(QString, destino);
    QFETCH(bool, cadena);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("datos"));
    const QString real = dir.filePath("datos/real.ini");
    const QString apuntado = destino.isEmpty() ? real : destino;
    const QString enlace = dir.filePath("sms.ini");
    if (cadena) {
        // This makes a chain sms.ini → medio → target, so replaceFile has to follow both links.
        QCOMPARE(::symlink(QFile::encodeName(apuntado).constData(),
                           QFile::encodeName(dir.filePath("medio")).constData()),
                 0);
        QCOMPARE(::symlink("medio", QFile::encodeName(enlace).constData()), 0);
    } else {
        QCOMPARE(::symlink(QFile::encodeName(apuntado).constData(),
                           QFile::encodeName(enlace).constData()),
                 0);
    }
    replaceFile(enlace, "nuevo");
    QVERIFY(QFileInfo(enlace).isSymLink());
    QCOMPARE(test::readFile(real), QByteArray("nuevo"));
    // The target's folder holds only real.ini afterwards, with no temporary beside it.
    QCOMPARE(QDir(dir.filePath("datos")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"real.ini"});
    // An append through the link reaches the same file.
    appendToFile(enlace, "+");
    QCOMPARE(test::readFile(real), QByteArray("nuevo+"));

    // A link into a folder that does not exist fails and stays as it was.
    const QString perdido = dir.filePath("perdido.ini");
    QCOMPARE(::symlink("no-hay/real.ini", QFile::encodeName(perdido).constData()), 0);
    // The target's folder is missing, so the write reports File not found and the dangling link
    // keeps its target.
    QCOMPARE(ioErrorOf([&] { replaceFile(perdido, "x"); }), QStringLiteral("File not found"));
    QCOMPARE(QFileInfo(perdido).symLinkTarget(), dir.filePath("no-hay/real.ini"));
}

void TstFiles::restosTemporales()
{
    QTemporaryDir dir;
    // Leftovers are a dot, a protected name, a dot and six ASCII letters or digits; each name in
    // ajenos breaks one part of that pattern: the length, the leading dot, the base name, the
    // literal dot, the case or the character set.
    const QStringList restos{".nombres.txt.Ab12Cd", ".sms.ini.zzzzzz", ".almacen.txt.000000"};
    const QStringList ajenos{".nombres.txt.Ab12C",  ".nombres.txt.Ab12Cde", ".otro.txt.Ab12Cd",
                             "nombres.txt.Ab12Cd",  ".nombres.txt.Ab-2Cd",  "nombres.txt",
                             ".nombresXtxt.Ab12Cd", ".SMS.INI.Ab12Cd",      ".sms.ini.Ab12Cñ"};
    for (const QString &f : restos + ajenos)
        test::writeFile(dir.filePath(f), "x");
    // A link of that name is not the program's temporary file: its target stays.
    test::writeFile(dir.filePath("sub/ajeno"), "y");
    // This name fits the pattern but is a link, so it is kept and its target is left untouched.
    QVERIFY(QFile::link(dir.filePath("sub/ajeno"), dir.filePath(".sms.ini.Link00")));

    // Only names derived from these three files count as leftovers.
    removeLeftoverTemporaries(dir.path(), {"sms.ini", "nombres.txt", "almacen.txt"});
    QStringList quedan = ajenos;
    quedan << ".sms.ini.Link00"
           << "sub";
    quedan.sort();
    QCOMPARE(entries(dir.path()), quedan);
    QCOMPARE(test::readFile(dir.filePath("sub/ajeno")), QByteArray("y"));

    // A rewrite leaves nothing of its own.
    replaceFile(dir.filePath("nombres.txt"), "nuevo");
    // A rewrite of nombres.txt leaves the listing exactly as it was.
    QCOMPARE(entries(dir.path()), quedan);
}

void TstFiles::carpetaSinEscritura_data()
{
    QTest::addColumn<QByteArray>("nuevo");
    QTest::newRow("longer") << QByteArray(5000, 'n');
    QTest::newRow("shorter") << QByteArray("n");
    QTest::newRow("emptied") << QByteArray();
}

void TstFiles::carpetaSinEscritura()
{
    QFETCH(QByteArray, nuevo);
    QTemporaryDir dir;
    // An unprivileged user who may write the file but not the folder it lies in.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
    const QString carpeta = dir.filePath("datos");
    const QString ruta = carpeta + "/sms.ini";
    const QByteArray viejo(300, 'v');
    test::writeFile(ruta, viejo);
    QVERIFY(QFile::setPermissions(ruta, QFileDevice::Permissions(0x6666)));
    QVERIFY(QFile::setPermissions(carpeta, QFileDevice::Permissions(0x5555)));
    const ino_t antes = inodeOf(ruta);

    // The child drops root privileges so that the folder's permissions really apply; its exit
    // status is 0 on success, 1 on IoError, 3 when the drop fails and 4 when the folder is still
    // writable.
    const pid_t hijo = ::fork();
    QVERIFY(hijo >= 0);
    if (hijo == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        // Run as that user, the folder refuses a new file.
        if (::access(QFile::encodeName(carpeta).constData(), W_OK) == 0)
            ::_exit(4);
        try {
            replaceFile(ruta, nuevo);
        } catch (const IoError &) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int estado = 0;
    QCOMPARE(::waitpid(hijo, &estado, 0), hijo);
    // Folder permissions are restored before any check, so QTemporaryDir can still remove the
    // folder when a check fails.
    QFile::setPermissions(carpeta, QFileDevice::Permissions(0x7755));
    QVERIFY(WIFEXITED(estado));
    QCOMPARE(WEXITSTATUS(estado), 0);
    QCOMPARE(test::readFile(ruta), nuevo);
    // With no way to create a file in the folder, the rewrite happens in place: the inode stays
    // while the file grows, shrinks or empties.
    QCOMPARE(inodeOf(ruta), antes);
    QCOMPARE(entries(carpeta), QStringList{"sms.ini"});
}

void TstFiles::errores_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("texto");
    QTest::newRow("not found") << 2 << "File not found";
    QTest::newRow("access denied") << 5 << "File access denied";
    QTest::newRow("beyond end") << 100 << "Read beyond end of file";
    QTest::newRow("disk full") << 101 << "Disk full";
    // A code not listed falls back to a generic text that carries the number.
    QTest::newRow("anything else") << 32 << "I/O error 32";
}

void TstFiles::errores()
{
    QFETCH(int, code);
    QFETCH(QString, texto);
    QCOMPARE(IoError(code).text(), texto);
}

void TstFiles::entero_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<int>("valor");
    QTest::newRow("plain") << "12639424" << true << 12639424;
    QTest::newRow("a system colour") << "-2147483643" << true << -2147483643;
    QTest::newRow("the smallest") << "-2147483648" << true << int(INT32_MIN);
    // One past INT32_MAX must be rejected, not wrapped.
    QTest::newRow("too big") << "2147483648" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    // No whitespace is trimmed on either side.
    QTest::newRow("a leading space") << " 5" << false << 0;
    QTest::newRow("a trailing space") << "5 " << false << 0;
}

void TstFiles::entero()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(int, valor);
    try {
        QCOMPARE(toInt32(texto), valor);
        // Reaching this line means toInt32 did not throw, which only the valid rows allow.
        QVERIFY(valido);
    } catch (const ConvertError &e) {
        QVERIFY(!valido);
        // The message quotes the text as given, even when it is empty.
        QCOMPARE(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(texto));
    }
}

QTEST_APPLESS_MAIN(TstFiles)
#include "tst_files.moc"
