#include "CoreTestSupport.h"

#include "phonebook/Listin.h"
#include "platform/IoError.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>
#include <unistd.h>

using namespace pulsara;

namespace
{

// One field of a record as the file holds it: a length byte, then 50 bytes.
QByteArray campo(const QByteArray &bytes, int largo = -1, char relleno = '\0')
{
    QByteArray c(1 + 50, relleno);
    c[0] = char(largo < 0 ? bytes.size() : largo);
    c.replace(1, bytes.size(), bytes);
    return c.left(51);
}

QByteArray reg(const QByteArray &nombre, const QByteArray &destino, const QByteArray &compania)
{
    return campo(nombre) + campo(destino) + campo(compania);
}

QStringList nombres(const Listin &l)
{
    QStringList out;
    for (int n = 1; n <= l.cuenta(); ++n)
        out << l.entrada(n).nombre;
    return out;
}

QStringList destinos(const Listin &l)
{
    QStringList out;
    for (int n = 1; n <= l.cuenta(); ++n)
        out << l.entrada(n).destino;
    return out;
}

QString textoDeError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const IoError &e) {
        return e.text();
    }
    return QString();
}

} // namespace

class TstListin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareCoreApplication(); }
    void init();
    void cleanup() { m_dir.reset(); }

    void registro_data();
    void registro();
    void longitudMayorQue50();
    void relleno();
    void cargarYSalvarMismoOrden();
    void cargarAnadeAlFinal();
    void rellenoAntiguoNoSeReescribe_data();
    void rellenoAntiguoNoSeReescribe();
    void salvarSinCambios_data();
    void salvarSinCambios();
    void ficheroIncompleto_data();
    void ficheroIncompleto();
    void sinFichero();
    void ficheroVacio();
    void borrarTodoVaciaElFichero();
    void salvarEnUnaCarpetaFalla();
    void salvarFallidoConservaElFichero();
    void ficheroProtegido();
    void enlaceACarpetaProtegida();
    void ficheroIlegibleNoSeGraba();
    void vaciarSinHaberCargado();
    void idaYVuelta_data();
    void idaYVuelta();
    void insertar_data();
    void insertar();
    void insertarCorta();
    void posiciones();

private:
    QString ruta() const { return m_dir->filePath(QStringLiteral("nombres.txt")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstListin::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstListin::registro_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("compania");
    QTest::addColumn<QByteArray>("bytes"); // the record the file holds
    QTest::newRow("three empty texts") << ""
                                       << ""
                                       << "" << reg("", "", "");
    QTest::newRow("texts of 50 characters")
        << QString(50, 'n') << QString(50, '6') << QString(50, 'c')
        << reg(QByteArray(50, 'n'), QByteArray(50, '6'), QByteArray(50, 'c'));
    QTest::newRow("accented letters are Windows-1252 bytes")
        << "José Ñúñez"
        << "jose@correo.es"
        << "Sin Compañia"
        << reg("Jos\xe9 \xd1\xfa\xf1"
               "ez",
               "jose@correo.es", "Sin Compa\xf1ia");
    QTest::newRow("characters outside Latin-1 too")
        << "\u20ac\u0152\u2122"
        << "600123456"
        << "MoviStar" << reg("\x80\x8c\x99", "600123456", "MoviStar");
}

void TstListin::registro()
{
    QFETCH(QString, nombre);
    QFETCH(QString, destino);
    QFETCH(QString, compania);
    QFETCH(QByteArray, bytes);
    const TEntrada e = TEntrada::crear(nombre, destino, compania);
    QCOMPARE(listin::codificar(e), bytes);

    // Through a file and back.
    test::writeFile(ruta(), bytes + bytes);
    Listin l;
    l.cargar(ruta());
    QCOMPARE(l.cuenta(), 2);
    QCOMPARE(l.entrada(1), e);
    QCOMPARE(l.entrada(2), e);
}

void TstListin::longitudMayorQue50()
{
    // Longer texts keep their first 50 characters, when made and when written.
    const TEntrada hecha =
        TEntrada::crear(QString(60, 'a') + "!", QString(51, 'b'), QString(200, 'c'));
    QCOMPARE(hecha.nombre, QString(50, 'a'));
    QCOMPARE(hecha.destino, QString(50, 'b'));
    QCOMPARE(hecha.compania, QString(50, 'c'));
    const TEntrada larga{QString(70, 'x'), QString(), QString()};
    QCOMPARE(listin::codificar(larga), reg(QByteArray(50, 'x'), "", ""));

    // A length byte above 50 is read as 50.
    const QByteArray r =
        campo(QByteArray(50, 'N'), 200) + campo("abc", 51) + campo("Airtel", 255, 'z');
    test::writeFile(ruta(), r);
    Listin l;
    l.cargar(ruta());
    QCOMPARE(l.cuenta(), 1);
    QCOMPARE(l.entrada(1).nombre, QString(50, 'N'));
    QCOMPARE(l.entrada(1).destino, QString("abc") + QString(47, QChar(0)));
    QCOMPARE(l.entrada(1).compania, QString("Airtel") + QString(44, 'z'));
}

void TstListin::relleno()
{
    // Bytes past a text's length mean nothing: a reader skips them whatever they hold.
    const QByteArray r = campo("Ana", -1, '#') + campo("600", -1, '\xff') + campo("", -1, 'q');
    test::writeFile(ruta(), r);
    Listin l;
    l.cargar(ruta());
    QCOMPARE(l.entrada(1), (TEntrada{"Ana", "600", ""}));
}

void TstListin::cargarYSalvarMismoOrden()
{
    // A file in no particular order loads in its order and is written back the same.
    const QByteArray datos = reg("Zoe", "1", "MoviStar") + reg("ana", "2", "Airtel") +
                             reg("Bea", "3", "Elige Compa\xf1ia...") + reg("ana", "4", "");
    test::writeFile(ruta(), datos);
    Listin l;
    l.cargar(ruta());
    QCOMPARE(nombres(l), QStringList({"Zoe", "ana", "Bea", "ana"}));
    QCOMPARE(destinos(l), QStringList({"1", "2", "3", "4"}));
    QCOMPARE(l.entrada(3).compania, QStringLiteral("Elige Compañia..."));
    l.salvar(ruta());
    QCOMPARE(test::readFile(ruta()), datos);
}

void TstListin::salvarSinCambios_data()
{
    // 2,000 entries make a file of several 64 KiB pieces for the comparison and of two
    // 256 KiB pieces for the writing; entry 429 lies across the first boundary of the one,
    // entry 1714 across that of the other.
    QTest::addColumn<int>("cambiada"); // the entry changed before the save; 0 for none
    QTest::newRow("nothing changed") << 0;
    QTest::newRow("the first entry") << 1;
    QTest::newRow("an entry across two pieces") << 429;
    QTest::newRow("an entry across two written pieces") << 1714;
    QTest::newRow("the last entry") << 2000;
}

void TstListin::salvarSinCambios()
{
    QFETCH(int, cambiada);
    QByteArray datos;
    for (int i = 1; i <= 2000; ++i)
        datos += reg("Nombre " + QByteArray::number(i), QByteArray::number(600000000 + i),
                     i % 2 ? "MoviStar" : "");
    test::writeFile(ruta(), datos);
    const auto inodo = [this] {
        struct stat st;
        return ::stat(QFile::encodeName(ruta()).constData(), &st) == 0 ? st.st_ino : 0;
    };
    const auto inodoAntes = inodo();
    Listin l;
    l.cargar(ruta());
    if (cambiada)
        l.cambiar(cambiada, TEntrada{"Otro", "612345678", "Airtel"});
    l.salvar(ruta());
    QCOMPARE(inodo() == inodoAntes, cambiada == 0);
    QCOMPARE(test::readFile(ruta()), l.registros());
    if (cambiada)
        QCOMPARE(l.entrada(cambiada).nombre, QStringLiteral("Otro"));
    else
        QCOMPARE(test::readFile(ruta()), datos);
}

void TstListin::rellenoAntiguoNoSeReescribe_data()
{
    // A file written by an earlier version: each record holds leftovers after its texts.
    QTest::addColumn<QString>("paso");
    QTest::addColumn<bool>("escrito");
    QTest::newRow("only loaded") << "" << false;
    QTest::newRow("an entry set to its own texts") << "mismo" << false;
    QTest::newRow("an entry changed and changed back") << "ida y vuelta" << false;
    QTest::newRow("the last entry deleted and added again") << "de nuevo" << false;
    QTest::newRow("an entry changed") << "otro" << true;
    QTest::newRow("two entries swapped") << "cambio de sitio" << true;
    QTest::newRow("the file replaced by another meanwhile") << "fuera" << true;
}

void TstListin::rellenoAntiguoNoSeReescribe()
{
    QFETCH(QString, paso);
    QFETCH(bool, escrito);
    QByteArray datos;
    for (int i = 1; i <= 3; ++i)
        datos += campo("Nombre " + QByteArray::number(i), -1, char('a' + i)) +
                 campo("60000000" + QByteArray::number(i), -1, '\xff') + campo("Airtel", -1, '#');
    test::writeFile(ruta(), datos);
    const QByteArray nativa = QFile::encodeName(ruta());
    const utimbuf hace{1000000000, 1000000000};
    QCOMPARE(::utime(nativa.constData(), &hace), 0);
    struct stat antes;
    QCOMPARE(::stat(nativa.constData(), &antes), 0);

    Listin l;
    l.cargar(ruta());
    for (int n = 1; n <= l.cuenta(); ++n)
        l.entrada(n);
    if (paso == "mismo")
        l.cambiar(2, l.entrada(2));
    else if (paso == "otro")
        l.cambiar(2, TEntrada{"Otro", "7", ""});
    else if (paso == "ida y vuelta") {
        const TEntrada antes = l.entrada(2);
        l.cambiar(2, TEntrada{"Otro", "7", ""});
        l.cambiar(2, antes);
    } else if (paso == "de nuevo") {
        const TEntrada ultima = l.entrada(3);
        l.borrar(3);
        l.anadir(ultima);
    } else if (paso == "cambio de sitio") {
        const TEntrada primera = l.entrada(1);
        l.borrar(1);
        l.anadir(primera);
    }
    const QByteArray otroFichero = reg("Zoe", "1", "");
    if (paso == "fuera") {
        const QString nuevo = ruta() + ".nuevo";
        test::writeFile(nuevo, otroFichero);
        QVERIFY(::rename(QFile::encodeName(nuevo).constData(), nativa.constData()) == 0);
    }
    l.salvar(ruta());

    struct stat despues;
    QCOMPARE(::stat(nativa.constData(), &despues), 0);
    const bool igual = despues.st_ino == antes.st_ino &&
                       despues.st_mtim.tv_sec == antes.st_mtim.tv_sec &&
                       despues.st_mtim.tv_nsec == antes.st_mtim.tv_nsec;
    QCOMPARE(!igual, escrito);
    if (escrito) {
        // The list as it stands, padding written as zeros.
        QCOMPARE(test::readFile(ruta()), l.registros());
        QCOMPARE(l.entrada(1).nombre, paso == "cambio de sitio" ? QStringLiteral("Nombre 2")
                                                                : QStringLiteral("Nombre 1"));
    } else {
        QCOMPARE(test::readFile(ruta()), datos);
    }
    // Saved once, the list goes on from the file written, and a second close writes nothing.
    if (escrito) {
        QCOMPARE(::stat(nativa.constData(), &antes), 0);
        l.salvar(ruta());
        QCOMPARE(::stat(nativa.constData(), &despues), 0);
        QCOMPARE(despues.st_ino, antes.st_ino);
        QCOMPARE(nombres(l).size(), 3);
    }
}

void TstListin::cargarAnadeAlFinal()
{
    test::writeFile(ruta(), reg("b", "2", "") + reg("a", "3", ""));
    Listin l;
    l.anadir(TEntrada{"z", "1", ""});
    l.cargar(ruta());
    QCOMPARE(destinos(l), QStringList({"1", "2", "3"}));
}

void TstListin::ficheroIncompleto_data()
{
    QTest::addColumn<int>("enteros");
    QTest::addColumn<int>("sobra");
    QTest::newRow("a piece of 10 bytes alone") << 0 << 10;
    QTest::newRow("two records and one byte") << 2 << 1;
    QTest::newRow("two records and all but one byte") << 2 << 152;
    // More records than the loader reads at once.
    QTest::newRow("1300 records and a piece") << 1300 << 77;
}

void TstListin::ficheroIncompleto()
{
    QFETCH(int, enteros);
    QFETCH(int, sobra);
    QByteArray datos;
    for (int i = 0; i < enteros; ++i)
        datos += reg(QByteArray::number(i), "600", "MoviStar");
    datos += reg("pieza", "1", "").left(sobra);
    test::writeFile(ruta(), datos);

    Listin l;
    QCOMPARE(textoDeError([&] { l.cargar(ruta()); }), QStringLiteral("Read beyond end of file"));
    // The whole records before the piece stay, in order.
    QCOMPARE(l.cuenta(), enteros);
    if (enteros > 0)
        QCOMPARE(l.entrada(enteros).nombre, QString::number(enteros - 1));
    // The file itself is not touched by the load.
    QCOMPARE(test::readFile(ruta()), datos);
}

void TstListin::sinFichero()
{
    // A link round in a loop is unreadable too; a link to nothing is no file yet.
    QVERIFY(QFile::link(ruta(), ruta()));
    Listin bucle;
    QCOMPARE(textoDeError([&] { bucle.cargar(ruta()); }), QStringLiteral("Invalid filename"));
    QVERIFY(bucle.ilegible());
    QVERIFY(QFile::remove(ruta()));
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("no-hay")), ruta()));
    Listin colgante;
    colgante.cargar(ruta());
    QVERIFY(colgante.vacio());
    QVERIFY(!colgante.ilegible());
    QVERIFY(QFile::remove(ruta()));

    Listin l;
    l.cargar(ruta());
    QVERIFY(l.vacio());
    // An empty phone book creates no file.
    l.salvar(ruta());
    QVERIFY(!QFileInfo::exists(ruta()));
    // The first save with an entry does.
    l.insertar_entrada(TEntrada{"Ana", "600", "MoviStar"});
    l.salvar(ruta());
    QCOMPARE(test::readFile(ruta()), reg("Ana", "600", "MoviStar"));
}

void TstListin::ficheroVacio()
{
    test::writeFile(ruta(), QByteArray());
    Listin l;
    l.cargar(ruta());
    QVERIFY(l.vacio());
    l.salvar(ruta());
    QVERIFY(QFileInfo::exists(ruta()));
    QCOMPARE(QFileInfo(ruta()).size(), 0);

    // A file whose entries were never loaded is not emptied by an empty list either.
    const QByteArray datos = reg("Ana", "600", "");
    test::writeFile(ruta(), datos);
    Listin otra;
    otra.salvar(ruta());
    QCOMPARE(test::readFile(ruta()), datos);
}

void TstListin::borrarTodoVaciaElFichero()
{
    test::writeFile(ruta(), reg("Ana", "1", "") + reg("Bea", "2", ""));
    Listin l;
    l.cargar(ruta());
    l.borrar(2);
    l.borrar(1);
    QVERIFY(l.vacio());
    l.salvar(ruta());
    // Emptied, so the deleted entries do not come back at the next start.
    QVERIFY(QFileInfo::exists(ruta()));
    QCOMPARE(QFileInfo(ruta()).size(), 0);
    Listin despues;
    despues.cargar(ruta());
    QVERIFY(despues.vacio());
}

void TstListin::salvarEnUnaCarpetaFalla()
{
    QVERIFY(QDir().mkpath(ruta()));
    // A folder in its place is an unreadable phone book, never written over.
    Listin leida;
    QCOMPARE(textoDeError([&] { leida.cargar(ruta()); }), QStringLiteral("File access denied"));
    QVERIFY(leida.ilegible());
    leida.insertar_entrada(TEntrada{"Ana", "600", ""});
    leida.salvar(ruta());
    QVERIFY(QFileInfo(ruta()).isDir());
    // A list that never read the folder fails to save onto it.
    Listin l;
    l.insertar_entrada(TEntrada{"Ana", "600", ""});
    QCOMPARE(textoDeError([&] { l.salvar(ruta()); }), QStringLiteral("File access denied"));
    QVERIFY(QFileInfo(ruta()).isDir());
    QCOMPARE(l.cuenta(), 1);
    // No scratch file is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TstListin::salvarFallidoConservaElFichero()
{
    QByteArray datos;
    for (int i = 0; i < 3; ++i)
        datos += reg("viejo" + QByteArray::number(i), "600", "Airtel");
    test::writeFile(ruta(), datos);
    Listin l;
    l.cargar(ruta());
    for (int i = 0; i < 5; ++i)
        l.insertar_entrada(TEntrada{QStringLiteral("nuevo%1").arg(i), "7", ""});

    // A file size limit makes the write fail part-way, as a full disk would; root too.
    const QString error = textoDeError([&] {
        const test::FileSizeLimit limite(500);
        l.salvar(ruta());
    });

    QCOMPARE(error, QStringLiteral("Disk full"));
    QCOMPARE(test::readFile(ruta()), datos);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"nombres.txt"}));
    // The list is as it was, and the next save writes it whole.
    QCOMPARE(l.cuenta(), 8);
    l.salvar(ruta());
    QCOMPARE(QFileInfo(ruta()).size(), 8 * 153);
}

void TstListin::ficheroProtegido()
{
    if (geteuid() == 0)
        QSKIP("root writes to a read-only file");
    const QByteArray datos = reg("Ana", "600", "");
    test::writeFile(ruta(), datos);
    QVERIFY(QFile::setPermissions(ruta(), QFile::ReadOwner));
    Listin l;
    // Opened for reading and writing, as the program would write it back.
    QCOMPARE(textoDeError([&] { l.cargar(ruta()); }), QStringLiteral("File access denied"));
    QVERIFY(l.ilegible());
    l.insertar_entrada(TEntrada{"Bea", "700", ""});
    // Replacing the file would succeed in a writable folder; nothing is written all the
    // same, so the entries that could not be read are not lost.
    l.salvar(ruta());
    QCOMPARE(test::readFile(ruta()), datos);
}

void TstListin::enlaceACarpetaProtegida()
{
    // "nombres.txt" is a link to a file in a folder the user may not write, while the
    // link's own folder is his: the file is rewritten where it really lies, and entries
    // added at the head move every record further than a piece of the writing, so each must
    // be read before it is written over.
    const QString carpeta = m_dir->filePath(QStringLiteral("protegida"));
    const QString real = carpeta + QStringLiteral("/nombres.txt");
    QByteArray datos;
    for (int i = 1; i <= 2000; ++i)
        datos += reg("Nombre " + QByteArray::number(i), QByteArray::number(600000000 + i), "");
    test::writeFile(real, datos);
    QVERIFY(QFile::link(real, ruta()));
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0666), 0);
    QCOMPARE(::chmod(QFile::encodeName(carpeta).constData(), 0555), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777), 0);
    const auto abrir = qScopeGuard([&] { ::chmod(QFile::encodeName(carpeta).constData(), 0755); });
    QByteArray esperado;
    {
        const test::ComoUsuario usuario;
        Listin l;
        l.cargar(ruta());
        for (int i = 1; i <= 2000; ++i)
            l.insertar_entrada(TEntrada{QStringLiteral("Aaron %1").arg(i, 4, 10, QLatin1Char('0')),
                                        QStringLiteral("611111111"), QStringLiteral("MoviStar")});
        l.salvar(ruta());
        esperado = l.registros();
    }
    QVERIFY(QFileInfo(ruta()).isSymLink());
    QByteArray nuevas;
    for (int i = 1; i <= 2000; ++i)
        nuevas +=
            reg("Aaron " + QByteArray::number(i).rightJustified(4, '0'), "611111111", "MoviStar");
    QCOMPARE(esperado, nuevas + datos);
    QCOMPARE(test::readFile(real), esperado);
}

void TstListin::ficheroIlegibleNoSeGraba()
{
    const QByteArray datos = reg("Ana", "600", "") + reg("Bea", "700", "") + "pieza";
    test::writeFile(ruta(), datos);
    Listin l;
    QCOMPARE(textoDeError([&] { l.cargar(ruta()); }), QStringLiteral("Read beyond end of file"));
    QVERIFY(l.ilegible());
    QCOMPARE(l.cuenta(), 2);
    // Neither a changed list nor an emptied one is written over the file.
    l.insertar_entrada(TEntrada{"Carla", "800", ""});
    l.salvar(ruta());
    QCOMPARE(test::readFile(ruta()), datos);
    for (int i = 0; i < 3; ++i)
        l.borrar(1);
    l.salvar(ruta());
    QCOMPARE(test::readFile(ruta()), datos);

    Listin buena;
    QVERIFY(!buena.ilegible());
    test::writeFile(ruta(), reg("Ana", "600", ""));
    buena.cargar(ruta());
    QVERIFY(!buena.ilegible());
}

void TstListin::vaciarSinHaberCargado()
{
    // A list that read nothing from the file has nothing to empty: entries added and
    // deleted in this run leave a file that appeared meanwhile alone.
    Listin l;
    l.cargar(ruta());
    l.insertar_entrada(TEntrada{"Ana", "600", ""});
    l.borrar(1);
    const QByteArray datos = reg("Bea", "700", "Airtel");
    test::writeFile(ruta(), datos);
    l.salvar(ruta());
    QCOMPARE(test::readFile(ruta()), datos);

    // The same after loading an empty file.
    test::writeFile(ruta(), QByteArray());
    Listin vacia;
    vacia.cargar(ruta());
    vacia.anadir(TEntrada{"Ana", "600", ""});
    vacia.borrar(1);
    test::writeFile(ruta(), datos);
    vacia.salvar(ruta());
    QCOMPARE(test::readFile(ruta()), datos);
}

void TstListin::idaYVuelta_data()
{
    QTest::addColumn<QByteArray>("fichero");
    QTest::addColumn<QByteArray>("escrito"); // what a load and a save write back

    // Every byte value, the five the code page leaves undefined and NUL among them, in
    // texts of every length from 0 to 50.
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos += char(b);
    QByteArray registros;
    for (int i = 0; i < 256; i += 50)
        registros += reg(todos.mid(i, 50), todos.mid(255 - i, i % 51), todos.mid(i / 5, 7));
    for (int largo = 0; largo <= 50; ++largo)
        registros += reg(QByteArray(largo, '\x81'), QByteArray(50 - largo, '\x9d'),
                         QByteArray(largo / 2, '\xff'));
    QTest::newRow("every byte value and length") << registros << registros;

    // What lies past a text's length is written as zeros; a length above 50 is 50.
    const QByteArray raro =
        campo("Ana", -1, '#') + campo(QByteArray(50, 'x'), 200) + campo("\x80\x8f\x90", 51, '\xee');
    const QByteArray limpio = campo("Ana") + campo(QByteArray(50, 'x')) +
                              campo(QByteArray("\x80\x8f\x90") + QByteArray(47, '\xee'));
    QTest::newRow("padding and long lengths")
        << raro + registros.left(153) << limpio + registros.left(153);
}

void TstListin::idaYVuelta()
{
    QFETCH(QByteArray, fichero);
    QFETCH(QByteArray, escrito);
    test::writeFile(ruta(), fichero);
    Listin l;
    l.cargar(ruta());
    QCOMPARE(l.cuenta(), int(fichero.size() / 153));
    QCOMPARE(l.registros(), escrito);
    QByteArray unoAUno;
    for (int n = 1; n <= l.cuenta(); ++n)
        unoAUno += listin::codificar(l.entrada(n));
    QCOMPARE(unoAUno, escrito);
    const QString otra = m_dir->filePath(QStringLiteral("copia.txt"));
    l.salvar(otra);
    QCOMPARE(test::readFile(otra), escrito);
    // And once more through a second load.
    Listin segunda;
    segunda.cargar(otra);
    segunda.salvar(ruta());
    QCOMPARE(test::readFile(ruta()), escrito);
}

void TstListin::insertar_data()
{
    // The entries already there get their position as destino; the new one "nueva".
    QTest::addColumn<QStringList>("antes");
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QStringList>("orden"); // destinos after the insertion
    QTest::newRow("into an empty list") << QStringList() << "ana" << QStringList({"nueva"});
    QTest::newRow("upper case sorts before lower case: ana after Zoe")
        << QStringList({"Zoe"}) << "ana" << QStringList({"1", "nueva"});
    QTest::newRow("Zoe before ana") << QStringList({"ana"}) << "Zoe" << QStringList({"nueva", "1"});
    QTest::newRow("a second Zoe goes before the first")
        << QStringList({"Ana", "Zoe", "Zoe"}) << "Zoe" << QStringList({"1", "nueva", "2", "3"});
    QTest::newRow("an empty name goes first")
        << QStringList({"", "A", "b"}) << "" << QStringList({"nueva", "1", "2", "3"});
    QTest::newRow("the shorter of two that start alike first")
        << QStringList({"Ana", "Anabel"}) << "Anab" << QStringList({"1", "nueva", "2"});
    QTest::newRow("after every shorter start")
        << QStringList({"Ana", "Anab"}) << "Anabel" << QStringList({"1", "2", "nueva"});
    QTest::newRow("accented letters after every unaccented one")
        << QStringList({"Zoe", "zz"}) << "Ángel" << QStringList({"1", "2", "nueva"});
    QTest::newRow("lower-case accented after upper-case accented")
        << QStringList({"Ángel", "ángel"}) << "Ñu" << QStringList({"1", "nueva", "2"});
    // Windows-1252 puts the euro sign (0x80) and Œ (0x8C) before É (0xC9); their Unicode
    // values come after it.
    QTest::newRow("bytes of the code page, not Unicode values")
        << QStringList({"Émile", "€uro"}) << "Œdipo" << QStringList({"nueva", "1", "2"});
    QTest::newRow("unordered: before the first equal or greater from the head")
        << QStringList({"mario", "ana", "zoe"}) << "bea" << QStringList({"nueva", "1", "2", "3"});
    QTest::newRow("unordered: past smaller names to a greater one")
        << QStringList({"ana", "zoe", "bea"}) << "mario" << QStringList({"1", "nueva", "2", "3"});
    QTest::newRow("at the end when none is greater")
        << QStringList({"ana", "bea"}) << "carla" << QStringList({"1", "2", "nueva"});
}

void TstListin::insertar()
{
    QFETCH(QStringList, antes);
    QFETCH(QString, nombre);
    QFETCH(QStringList, orden);
    Listin l;
    for (int i = 0; i < antes.size(); ++i)
        l.anadir(TEntrada{antes[i], QString::number(i + 1), QString()});
    l.insertar_entrada(TEntrada{nombre, QStringLiteral("nueva"), QStringLiteral("MoviStar")});
    QCOMPARE(destinos(l), orden);
}

void TstListin::insertarCorta()
{
    Listin l;
    l.insertar_entrada(TEntrada{QString(55, 'n'), QString(99, '6'), QString(51, 'c')});
    QCOMPARE(l.entrada(1), (TEntrada{QString(50, 'n'), QString(50, '6'), QString(50, 'c')}));
}

void TstListin::posiciones()
{
    Listin l;
    for (const char *n : {"Pepe", "Ana", "Pepe", "Luis"})
        l.anadir(TEntrada{n, QString::number(l.cuenta() + 1), ""});
    // The first of several equal names; exact, case-sensitive.
    QCOMPARE(l.buscarNombre("Pepe"), 1);
    QCOMPARE(l.buscarNombre("Luis"), 4);
    QCOMPARE(l.buscarNombre("pepe"), 0);
    QCOMPARE(l.buscarNombre("Pep"), 0);
    l.borrar(3);
    QCOMPARE(destinos(l), QStringList({"1", "2", "4"}));
    l.borrar(1);
    QCOMPARE(destinos(l), QStringList({"2", "4"}));
    l.cambiar(2, TEntrada{QStringLiteral("Zacarias"), "9", "Airtel"});
    QCOMPARE(nombres(l), QStringList({"Ana", "Zacarias"}));
    QCOMPARE(l.entrada(2), (TEntrada{"Zacarias", "9", "Airtel"}));
    QCOMPARE(l.nombre(2), QStringLiteral("Zacarias"));
    QCOMPARE(l.compania(2), QStringLiteral("Airtel"));
}

QTEST_MAIN(TstListin)
#include "tst_listin.moc"
