#include "CoreTestSupport.h"

#include "platform/Cp1252.h"
#include "platform/IoError.h"
#include "store/Almacen.h"
#include "store/EnvioAlmacenados.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

using namespace pulsara;

namespace
{

TMensaje mensaje(const QString &destinatario, const QString &texto)
{
    TMensaje m;
    m.setDestinatario(destinatario);
    m.setMensaje(texto);
    return m;
}

// A record written by hand: the two lengths and texts, the rest filled with the given byte.
QByteArray registro(const QByteArray &dest, const QByteArray &texto, char relleno = '\0',
                    int largoDest = -1, int largoTexto = -1)
{
    QByteArray r(almacen::kTamRegistro, relleno);
    r[0] = char(largoDest < 0 ? dest.size() : largoDest);
    r.replace(1, dest.size(), dest);
    r[51] = char(largoTexto < 0 ? texto.size() : largoTexto);
    r.replace(52, texto.size(), texto);
    return r;
}

} // namespace

// The store's file: its records, storing, loading, writing back, and the batch's loop over
// it, on real files.
class TstAlmacen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareCoreApplication(); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void almacenarUnoYTres();
    void trozoFinalSeSobrescribe();
    void unRegistro_data();
    void unRegistro();
    void cargarTrozoFinal();
    void escribirYBorrar();
    void escribirFallidoDejaElAlmacen();
    void edicion_data();
    void edicion();
    void sinCambiosNoSeEscribe_data();
    void sinCambiosNoSeEscribe();
    void loteGuardaLoQueNoFue();
    void loteRecogeLoAlmacenadoDurante();
    void loteSinNadaQueGuardar();

private:
    QString ruta() const { return m_dir->filePath(almacen::kFichero); }
    QString temporal() const { return m_dir->filePath(almacen::kTemporal); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstAlmacen::almacenarUnoYTres()
{
    QCOMPARE(almacen::contar(ruta()), std::nullopt);
    qint32 cuenta = 0;
    const TMensaje a = mensaje("600000001@correo.movistar.net", "uno ñ");
    almacen::anadir(ruta(), a, cuenta);
    QCOMPARE(cuenta, 1);
    QCOMPARE(test::readFile(ruta()), registro("600000001@correo.movistar.net", "uno \xF1"));
    almacen::anadir(ruta(), mensaje("b@example.org", "dos"), cuenta);
    almacen::anadir(ruta(), mensaje("c@example.org", ""), cuenta);
    QCOMPARE(cuenta, 3);
    QCOMPARE(test::readFile(ruta()), registro("600000001@correo.movistar.net", "uno \xF1") +
                                         registro("b@example.org", "dos") +
                                         registro("c@example.org", ""));
    QCOMPARE(almacen::contar(ruta()), 3);
}

void TstAlmacen::trozoFinalSeSobrescribe()
{
    const QByteArray dos = registro("a@x", "1", 'Z') + registro("b@x", "2", 'Z');
    test::writeFile(ruta(), dos + QByteArray(76, 'q'));
    QCOMPARE(almacen::contar(ruta()), 2);
    qint32 cuenta = 2;
    almacen::anadir(ruta(), mensaje("c@x", "3"), cuenta);
    QCOMPARE(cuenta, 3);
    const QByteArray bytes = test::readFile(ruta());
    QCOMPARE(bytes.size(), 636);
    QCOMPARE(bytes.left(424), dos);
    QCOMPARE(bytes.mid(424), registro("c@x", "3"));
}

void TstAlmacen::unRegistro_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("destinatario");
    QTest::addColumn<QString>("texto");
    QTest::newRow("leftovers past the lengths are ignored")
        << registro("ana@example.org", "hola", 'X') << "ana@example.org"
        << "hola";
    QTest::newRow("lengths above capacity read as the capacity")
        << registro(QByteArray(50, 'd'), QByteArray(160, 't'), 'X', 255, 200) << QString(50, 'd')
        << QString(160, 't');
    QTest::newRow("every Windows-1252 byte") << registro("\x80\x81\xFF", "\x9D\xBF") << "€\u0081ÿ"
                                             << "\u009D¿";
}

void TstAlmacen::unRegistro()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, destinatario);
    QFETCH(QString, texto);
    const TMensaje m = almacen::decodificar(bytes.constData());
    QCOMPARE(m.destinatario, destinatario);
    QCOMPARE(m.mensaje, texto);
    // Written back, the texts come out the same, with zeros after them.
    QCOMPARE(almacen::codificar(m), registro(cp1252::encode(destinatario), cp1252::encode(texto)));

    // Long texts are cut on the way in: 60 characters keep 50, 200 keep 160.
    const TMensaje largo = mensaje(QString(60, 'r'), QString(200, 'm'));
    const TMensaje leido = almacen::decodificar(almacen::codificar(largo).constData());
    QCOMPARE(leido.destinatario, QString(50, 'r'));
    QCOMPARE(leido.mensaje, QString(160, 'm'));
}

void TstAlmacen::cargarTrozoFinal()
{
    test::writeFile(ruta(), registro("a@x", "1") + registro("b@x", "2") + "trozo");
    almacen::Edicion e(ruta());
    // Every whole record is a message; the piece is none.
    QCOMPARE(e.cuenta(), 2);
    QVERIFY(e.trozoFinal());
    QCOMPARE(e.mensaje(2).mensaje, QStringLiteral("2"));
    // Written back whole, though nothing else changed.
    QVERIFY(e.cambiada());
    e.escribir();
    QCOMPARE(test::readFile(ruta()), registro("a@x", "1") + registro("b@x", "2"));
}

void TstAlmacen::escribirYBorrar()
{
    test::writeFile(ruta(), registro("a@x", "viejo", 'Z') + registro("b@x", "otro", 'Y'));
    {
        almacen::Edicion e(ruta());
        e.cambiarTexto(1, QStringLiteral("nuevo"));
        e.escribir();
    }
    // The changed record is written afresh; the other is copied byte for byte.
    QCOMPARE(test::readFile(ruta()), registro("a@x", "nuevo") + registro("b@x", "otro", 'Y'));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{almacen::kFichero});
    {
        almacen::Edicion e(ruta());
        e.borrar(2);
        e.borrar(1);
        QCOMPARE(e.cuenta(), 0);
        e.escribir();
    }
    QVERIFY(!QFileInfo::exists(ruta()));
    // Without a store there is nothing to show and nothing to write.
    almacen::Edicion ninguno(ruta());
    QCOMPARE(ninguno.cuenta(), 0);
    ninguno.escribir();
    QVERIFY(!QFileInfo::exists(ruta()));
    // A folder put in the store's place meanwhile is not deleted.
    test::writeFile(ruta(), registro("a@x", "1"));
    almacen::Edicion e(ruta());
    e.borrar(1);
    QVERIFY(QFile::remove(ruta()));
    QVERIFY(QDir().mkpath(ruta() + "/dentro"));
    QVERIFY_THROWS_EXCEPTION(IoError, e.escribir());
    QVERIFY(QFileInfo(ruta()).isDir());
}

void TstAlmacen::escribirFallidoDejaElAlmacen()
{
    const QByteArray antes = registro("a@x", "1") + registro("b@x", "2");
    test::writeFile(ruta(), antes);
    // A file size limit makes the write fail part-way, as a full disk would; root too.
    QString error;
    try {
        almacen::Edicion e(ruta());
        e.cambiarTexto(2, QStringLiteral("tres"));
        const test::FileSizeLimit limite(300);
        e.escribir();
    } catch (const IoError &e) {
        error = e.text();
    }
    QCOMPARE(error, QStringLiteral("Disk full"));
    QCOMPARE(test::readFile(ruta()), antes);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{almacen::kFichero});
}

namespace
{

// n records with texts "1" to "n", each with leftovers of its own after its texts.
QByteArray conRelleno(int n)
{
    QByteArray datos;
    for (int i = 1; i <= n; ++i)
        datos +=
            registro("d" + QByteArray::number(i) + "@x", QByteArray::number(i), char('A' + i % 26));
    return datos;
}

} // namespace

void TstAlmacen::edicion_data()
{
    // Steps: "-n" deletes message n, "n=text" changes its text, in that order. What stays is
    // given by the records it comes from (1 = the first); a changed one as "n=text".
    QTest::addColumn<int>("registros");
    QTest::addColumn<QStringList>("pasos");
    QTest::addColumn<QStringList>("quedan");
    QTest::newRow("delete the first") << 5 << QStringList{"-1"} << QStringList{"2", "3", "4", "5"};
    QTest::newRow("delete the last, then the one before")
        << 5 << QStringList{"-5", "-4"} << QStringList{"1", "2", "3"};
    QTest::newRow("positions move up after a deletion")
        << 5 << QStringList{"-2", "-2", "2=nuevo"} << QStringList{"1", "4=nuevo", "5"};
    QTest::newRow("a changed message deleted leaves no trace")
        << 4 << QStringList{"3=x", "-3"} << QStringList{"1", "2", "4"};
    QTest::newRow("changed twice, the last text stays")
        << 3 << QStringList{"1=a", "1=b"} << QStringList{"1=b", "2", "3"};
    QTest::newRow("changed back to its own text")
        << 3 << QStringList{"2=x", "2=2"} << QStringList{"1", "2", "3"};
    // More records than one piece of the writing (256 KiB) and than one read (64 KiB).
    QStringList muchas;
    QStringList quedan;
    for (int i = 1; i <= 3000; ++i)
        if (i % 7 != 0)
            quedan << QString::number(i);
    // From the end, so that each position is still the record's own.
    for (int i = 2996; i >= 7; i -= 7)
        muchas << QStringLiteral("-%1").arg(i);
    muchas << QStringLiteral("1500=cambiado");
    quedan[1499] += QStringLiteral("=cambiado");
    QTest::newRow("every seventh of 3000, and one changed") << 3000 << muchas << quedan;
}

void TstAlmacen::edicion()
{
    QFETCH(int, registros);
    QFETCH(QStringList, pasos);
    QFETCH(QStringList, quedan);
    const QByteArray antes = conRelleno(registros);
    test::writeFile(ruta(), antes);
    almacen::Edicion e(ruta());
    QCOMPARE(e.cuenta(), registros);
    for (const QString &paso : pasos) {
        if (paso.startsWith('-')) {
            e.borrar(paso.mid(1).toInt());
        } else {
            const int n = paso.section('=', 0, 0).toInt();
            e.cambiarTexto(n, paso.section('=', 1));
            QCOMPARE(e.mensaje(n).mensaje, paso.section('=', 1));
        }
    }
    QCOMPARE(e.cuenta(), int(quedan.size()));
    QByteArray esperado;
    for (int n = 1; n <= int(quedan.size()); ++n) {
        const int i = quedan[n - 1].section('=', 0, 0).toInt();
        const QByteArray viejo = antes.mid((i - 1) * 212, 212);
        TMensaje m = almacen::decodificar(viejo.constData());
        if (quedan[n - 1].contains('='))
            m.mensaje = quedan[n - 1].section('=', 1);
        QCOMPARE(e.mensaje(n), m);
        // Untouched records keep every byte; a changed one is written afresh.
        esperado += quedan[n - 1].contains('=') ? almacen::codificar(m) : viejo;
    }
    e.escribir();
    QCOMPARE(test::readFile(ruta()), esperado);
}

void TstAlmacen::sinCambiosNoSeEscribe_data()
{
    QTest::addColumn<QStringList>("pasos");
    QTest::newRow("only read") << QStringList{};
    QTest::newRow("a text set to what it was") << QStringList{"2=2"};
    QTest::newRow("changed and changed back") << QStringList{"1=otro", "1=1"};
}

void TstAlmacen::sinCambiosNoSeEscribe()
{
    // A store written by an earlier version, with leftovers after each record's texts.
    QFETCH(QStringList, pasos);
    const QByteArray antes = conRelleno(3);
    test::writeFile(ruta(), antes);
    const QByteArray nativa = QFile::encodeName(ruta());
    const utimbuf hace{1000000000, 1000000000};
    QCOMPARE(::utime(nativa.constData(), &hace), 0);
    struct stat st0;
    QCOMPARE(::stat(nativa.constData(), &st0), 0);
    {
        almacen::Edicion e(ruta());
        for (int n = 1; n <= e.cuenta(); ++n)
            e.mensaje(n);
        for (const QString &paso : pasos)
            e.cambiarTexto(paso.section('=', 0, 0).toInt(), paso.section('=', 1));
        QVERIFY(!e.cambiada());
        e.escribir();
    }
    struct stat st1;
    QCOMPARE(::stat(nativa.constData(), &st1), 0);
    QCOMPARE(test::readFile(ruta()), antes);
    QCOMPARE(st1.st_ino, st0.st_ino);
    QCOMPARE(st1.st_mtim.tv_sec, st0.st_mtim.tv_sec);
    QCOMPARE(st1.st_mtim.tv_nsec, st0.st_mtim.tv_nsec);
}

namespace
{

// The steps of a batch against a pretend connection: the server refuses the texts listed
// and the connection goes at the message numbered corte (0: never).
struct Conexion {
    QStringList rechazados;
    int corte = 0;
    bool abierta = true;
    int numero = 0;
    QStringList registrados;
    QStringList progreso;
    std::function<void()> alEnviar;

    EnvioAlmacenados::Pasos pasos()
    {
        EnvioAlmacenados::Pasos p;
        p.conectado = [this] { return abierta; };
        p.enviar = [this](const TMensaje &m) {
            ++numero;
            if (alEnviar)
                alEnviar();
            if (numero == corte) {
                abierta = false;
                return false;
            }
            return !rechazados.contains(m.mensaje);
        };
        p.registrar = [this](const TMensaje &m) { registrados.append(m.mensaje); };
        p.esperar = [](int) {};
        p.progreso = [this](int n, int total) {
            progreso.append(QStringLiteral("%1/%2").arg(n).arg(total));
        };
        p.saliendo = [] { return false; };
        p.cortar = [this] { abierta = false; };
        return p;
    }
};

} // namespace

void TstAlmacen::loteGuardaLoQueNoFue()
{
    // Five records with leftovers after their texts: what stays is copied byte for byte.
    QByteArray cinco;
    for (int i = 1; i <= 5; ++i)
        cinco += registro("a@x", QByteArray::number(i), char('A' + i));
    test::writeFile(ruta(), cinco);
    Conexion c;
    c.rechazados = QStringList{"2"};
    c.corte = 4;
    EnvioAlmacenados envio(ruta(), temporal());
    QVERIFY(!envio.enviar(c.pasos()));
    QCOMPARE(c.registrados, (QStringList{"1", "3"}));
    // Only what the server took is counted as sent.
    QCOMPARE(c.progreso, (QStringList{"1/5", "1/5", "2/5", "2/5"}));
    QCOMPARE(envio.terminar(false), 3);
    QCOMPARE(test::readFile(ruta()), cinco.mid(212, 212) + cinco.mid(3 * 212));
    QVERIFY(!QFileInfo::exists(temporal()));
}

void TstAlmacen::loteRecogeLoAlmacenadoDurante()
{
    test::writeFile(ruta(), registro("a@x", "1") + registro("a@x", "2"));
    Conexion c;
    qint32 cuenta = 2;
    c.alEnviar = [&] {
        if (c.numero == 1)
            almacen::anadir(ruta(), mensaje("b@x", "nuevo"), cuenta);
    };
    c.rechazados = QStringList{"nuevo"};
    EnvioAlmacenados envio(ruta(), temporal());
    QVERIFY(envio.enviar(c.pasos()));
    QCOMPARE(c.progreso, (QStringList{"1/3", "2/3", "2/3"}));
    QCOMPARE(envio.noEnviados(), 1);
    QCOMPARE(envio.terminar(true), 1);
    QCOMPARE(test::readFile(ruta()), registro("b@x", "nuevo"));
}

void TstAlmacen::loteSinNadaQueGuardar()
{
    // A store of 0 bytes: nothing to send, and the store goes.
    test::writeFile(ruta(), QByteArray());
    Conexion c;
    EnvioAlmacenados vacio(ruta(), temporal());
    QVERIFY(vacio.enviar(c.pasos()));
    QCOMPARE(vacio.terminar(true), 0);
    QVERIFY(!QFileInfo::exists(ruta()));

    // The user quit during the last message: the batch stopped early, and an empty store
    // stays, as a batch that stops early always leaves one.
    test::writeFile(ruta(), registro("a@x", "1"));
    Conexion d;
    EnvioAlmacenados::Pasos pasos = d.pasos();
    pasos.saliendo = [] { return true; };
    EnvioAlmacenados cortado(ruta(), temporal());
    QVERIFY(!cortado.enviar(pasos));
    QCOMPARE(d.registrados, QStringList{"1"});
    QCOMPARE(cortado.terminar(false), 0);
    QVERIFY(QFileInfo::exists(ruta()));
    QCOMPARE(test::readFile(ruta()), QByteArray());
}

QTEST_MAIN(TstAlmacen)
#include "tst_almacen.moc"
