/*
 * Tests how a batch of stored messages is sent and recovered. EnvioAlmacenados reads fixed-size
 * records from the store and sends each through the steps a Conexion supplies. It marks each
 * message the server took in place and cuts the store down at the end. lote::recuperar, run as the
 * next start, repairs whatever a batch killed midway left behind. Conexion can throw Muerte at a
 * chosen step, refuse texts or fail the log, so each test can stop the batch at an exact point and
 * check the files and what was sent. Each test runs in its own temporary folder.
 */
#include "TestSupport.h"

#include "platform/IoError.h"
#include "store/Almacen.h"
#include "store/EnvioAlmacenados.h"
#include "store/Lote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pulsara;

namespace
{

QByteArray registro(const QByteArray &texto, const QByteArray &dest = "a@x")
{
    // The record is zero-filled to kTamRegistro. Byte 0 holds the recipient length and the
    // recipient starts at byte 1; byte 51 holds the text length and the text starts at byte 52.
    // The damaged-store cases treat a recipient length of 51 and a text length of 161 as too long,
    // so the fields hold 50 and 160 bytes: 212 in all, the size memoriaAcotada compares.
    QByteArray r(almacen::kTamRegistro, '\0');
    r[0] = char(dest.size());
    r.replace(1, dest.size(), dest);
    r[51] = char(texto.size());
    r.replace(52, texto.size(), texto);
    return r;
}

QByteArray marcado(const QByteArray &texto)
{
    QByteArray r = registro(texto);
    // The mark overwrites the recipient-length byte. registradoAntesDeMarcar reads that byte as 3
    // (the length of "a@x") before marking and 255 after.
    r[0] = char(lote::kMarcaEnviado);
    return r;
}

// Records with the texts "1", "2"...
QByteArray registros(int cuantos)
{
    QByteArray bytes;
    for (int i = 1; i <= cuantos; ++i)
        bytes += registro(QByteArray::number(i));
    return bytes;
}

// The program ends at once, like a kill: nothing after it runs.
struct Muerte {
};

// A connection played by the test. Each step can refuse a message, end the program, or
// fail the log.
struct Conexion {
    // Refused texts make enviar return false without adding them to enviados; numero still counts
    // them.
    QStringList rechazados;
    int muerteAlEnviar = 0;      // dies while this message is with the server
    int muerteAlRegistrar = 0;   // dies after the server took this one, before its log line
    int muerteTrasRegistrar = 0; // dies after its log line is written
    int muerteAlEsperar = 0;     // dies in the wait after this one
    bool abierta = true;
    std::function<void()> falloRegistro;
    // Counts every call to enviar, including refused ones and the one that dies. registrar and
    // esperar compare their triggers with it, so their triggers name the last message handed to
    // enviar.
    int numero = 0;
    QStringList enviados;
    QStringList registrados;
    std::function<void(const TMensaje &)> alAceptar;
    std::function<void()> alEsperar;

    EnvioAlmacenados::Pasos pasos()
    {
        EnvioAlmacenados::Pasos p;
        p.conectado = [this] { return abierta; };
        p.enviar = [this](const TMensaje &m) {
            // numero is raised before the check, so a trigger of 1 kills the first message and a
            // trigger of 0 never fires. Dying here skips the append, so that message counts as not
            // taken.
            if (++numero == muerteAlEnviar)
                throw Muerte();
            if (rechazados.contains(m.mensaje))
                return false;
            enviados.append(m.mensaje);
            return true;
        };
        p.registrar = [this](const TMensaje &m) {
            // The observer runs before anything else in registrar, so it sees the disk as it
            // stands when the server has just taken the message. The order after it is: death
            // before the line, the log failure, the line, then death after the line.
            if (alAceptar)
                alAceptar(m);
            if (numero == muerteAlRegistrar)
                throw Muerte();
            if (falloRegistro)
                falloRegistro();
            registrados.append(m.mensaje);
            if (numero == muerteTrasRegistrar)
                throw Muerte();
        };
        p.esperar = [this](int) {
            if (alEsperar)
                alEsperar();
            if (numero == muerteAlEsperar)
                throw Muerte();
        };
        p.progreso = [](int, int) {};
        p.saliendo = [] { return false; };
        // Once cortar runs, conectado reports false.
        p.cortar = [this] { abierta = false; };
        return p;
    }
};

QStringList textos(const QByteArray &bytes)
{
    QStringList t;
    // Decodes the raw store bytes into the message texts, in store order.
    for (const TMensaje &m : test::mensajesAlmacenados(bytes))
        t.append(m.mensaje);
    return t;
}

qint64 picoMemoria()
{
    rusage uso{};
    ::getrusage(RUSAGE_SELF, &uso);
    // ru_maxrss is a peak, so it never falls. It is scaled from kilobytes to bytes, as Linux
    // reports it.
    return qint64(uso.ru_maxrss) * 1024;
}

} // namespace

// A batch's progress kept in the store as it goes, and read back after the batch was cut
// short anywhere: each message the server took goes once, whatever happens.
class TstProgreso : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    // A fresh folder for each test keeps store, scratch and flag files from leaking between tests;
    // cleanup deletes it.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void registradoAntesDeMarcar();
    void muerteEnCualquierMomento_data();
    void muerteEnCualquierMomento();
    void recuperarLoQueQuedo_data();
    void recuperarLoQueQuedo();
    void registroQueNoSePuedeEscribir();
    void almacenDanadoSeDiceUnaVez_data();
    void almacenDanadoSeDiceUnaVez();
    void almacenQueNoSePuedeRecortar_data();
    void almacenQueNoSePuedeRecortar();
    void carpetaDeSoloLectura();
    void memoriaAcotada();

private:
    QString ruta() const { return m_dir->filePath(almacen::kFichero); }
    QString temporal() const { return m_dir->filePath(almacen::kTemporal); }
    QString enCurso() const { return m_dir->filePath(lote::kEnCurso); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstProgreso::registradoAntesDeMarcar()
{
    // By the time the log is written, the flag file stands beside the store and the message
    // the server took is not marked yet; by the wait after it, it is, on the disk.
    test::writeFile(ruta(), registros(3));
    Conexion c;
    QStringList vistos;
    // Each entry reads "step n:first byte of record n:flag file exists".
    const auto ver = [&](const char *paso, int n) {
        const QByteArray bytes = test::readFile(ruta());
        vistos.append(QStringLiteral("%1 %2:%3:%4")
                          .arg(QLatin1String(paso))
                          .arg(n)
                          .arg(uchar(bytes.at((n - 1) * almacen::kTamRegistro)))
                          .arg(QFileInfo::exists(enCurso())));
    };
    c.alAceptar = [&](const TMensaje &m) { ver("log", m.mensaje.toInt()); };
    c.alEsperar = [&] { ver("wait", c.numero); };
    EnvioAlmacenados envio(ruta(), temporal());
    QVERIFY(envio.enviar(c.pasos()));
    // For each message, the log step sees byte 3 (unmarked), while the wait step sees 255
    // (marked). The flag stays present throughout, so the mark lands between registrar and
    // esperar, and the flag lasts the whole batch.
    QCOMPARE(vistos, (QStringList{"log 1:3:1", "wait 1:255:1", "log 2:3:1", "wait 2:255:1",
                                  "log 3:3:1", "wait 3:255:1"}));
    // With all three marked, terminar reports 0 left and removes both the store and the flag.
    QCOMPARE(envio.terminar(true), 0);
    QVERIFY(!QFileInfo::exists(ruta()));
    QVERIFY(!QFileInfo::exists(enCurso()));
    QVERIFY(envio.aviso().isEmpty());
}

void TstProgreso::muerteEnCualquierMomento_data()
{
    // The first four columns are the message number at which Conexion dies in each step; 0 means
    // it never dies there.
    QTest::addColumn<int>("alEnviar");
    QTest::addColumn<int>("alRegistrar");
    QTest::addColumn<int>("trasRegistrar");
    QTest::addColumn<int>("alEsperar");
    QTest::addColumn<QStringList>("rechazados");
    QTest::addColumn<QStringList>("quedan");
    // The message in flight at the kill, which the server may take twice.
    QTest::addColumn<QString>("dosVeces");
    QTest::newRow("during the first message: all stay")
        << 1 << 0 << 0 << 0 << QStringList() << QStringList{"1", "2", "3", "4", "5"} << "";
    QTest::newRow("during the third: the two taken are out")
        << 3 << 0 << 0 << 0 << QStringList() << QStringList{"3", "4", "5"} << "";
    // Message 1 goes, 2 is refused, 3 goes and the kill comes while 4 is in flight. Only 1 and 3
    // leave the store, and 2 stays ahead of 4.
    QTest::newRow("a refused one keeps its place")
        << 4 << 0 << 0 << 0 << QStringList{"2"} << QStringList{"2", "4", "5"} << "";
    // Message 2 was taken but had no mark yet, so the next batch sends it again. That is why
    // dosVeces names it.
    QTest::newRow("taken, before its line: it goes again, with its line")
        << 0 << 2 << 0 << 0 << QStringList() << QStringList{"2", "3", "4", "5"} << "2";
    QTest::newRow("its line written, before its mark: it goes again, with another line")
        << 0 << 0 << 2 << 0 << QStringList() << QStringList{"2", "3", "4", "5"} << "2";
    QTest::newRow("marked: it is out, with its line")
        << 0 << 0 << 0 << 2 << QStringList() << QStringList{"3", "4", "5"} << "";
    QTest::newRow("the last marked: the store goes")
        << 0 << 0 << 0 << 5 << QStringList() << QStringList() << "";
}

void TstProgreso::muerteEnCualquierMomento()
{
    QFETCH(int, alEnviar);
    QFETCH(int, alRegistrar);
    QFETCH(int, trasRegistrar);
    QFETCH(int, alEsperar);
    QFETCH(QStringList, rechazados);
    QFETCH(QStringList, quedan);
    QFETCH(QString, dosVeces);
    test::writeFile(ruta(), registros(5));
    Conexion c;
    c.muerteAlEnviar = alEnviar;
    c.muerteAlRegistrar = alRegistrar;
    c.muerteTrasRegistrar = trasRegistrar;
    c.muerteAlEsperar = alEsperar;
    c.rechazados = rechazados;
    {
        EnvioAlmacenados envio(ruta(), temporal());
        // The inner scope destroys envio before recuperar runs, so recovery sees the files the
        // kill left.
        QVERIFY_THROWS_EXCEPTION(Muerte, envio.enviar(c.pasos()));
    }
    // The next start of the program.
    lote::recuperar(ruta(), temporal());
    QCOMPARE(textos(test::readFile(ruta())), quedan);
    QCOMPARE(QFileInfo::exists(ruta()), !quedan.isEmpty());
    QVERIFY(!QFileInfo::exists(enCurso()));
    // The next batch sends what had not gone: each message once, but the one in flight.
    Conexion otra;
    EnvioAlmacenados envio(ruta(), temporal());
    QVERIFY(envio.enviar(otra.pasos()));
    QCOMPARE(envio.terminar(true), 0);
    QStringList todos = c.enviados + otra.enviados;
    todos.sort();
    QStringList esperados{"1", "2", "3", "4", "5"};
    if (!dosVeces.isEmpty())
        esperados.insert(esperados.indexOf(dosVeces), dosVeces);
    QCOMPARE(todos, esperados);
    // Every message the server took has its line in the log, and no line stands for a
    // message it did not take.
    const QStringList lineas = c.registrados + otra.registrados;
    for (const QString &m : esperados) {
        QVERIFY2(lineas.contains(m), qPrintable(m));
        // A message may have fewer lines than sends (taken twice, logged once) but never more.
        QVERIFY2(lineas.count(m) <= todos.count(m), qPrintable(m));
    }
}

void TstProgreso::recuperarLoQueQuedo_data()
{
    QTest::addColumn<QByteArray>("almacen");
    QTest::addColumn<bool>("bandera");
    QTest::addColumn<QByteArray>("temporal");
    QTest::addColumn<QByteArray>("resultado");
    const QByteArray tres = registros(3);
    // Marked 1 and 3 are cut out and unmarked 2 and 4 stay. The trailing partial "pieza" is not in
    // the result.
    QTest::newRow("marks with the flag: cut out, the rest byte for byte")
        << QByteArray(marcado("1") + registro("2") + marcado("3") + registro("4") + "pieza") << true
        << QByteArray() << QByteArray(registro("2") + registro("4"));
    QTest::newRow("the flag after the cut: nothing changes")
        << tres << true << QByteArray() << tres;
    // Without a flag the scratch copy is dropped and the store is left as it was.
    QTest::newRow("the scratch copy of a cut stopped halfway goes")
        << tres << false << QByteArray(registro("2")) << tres;
    // With no store and no flag, the scratch copy becomes the store.
    QTest::newRow("the scratch copy takes the place of a store that went")
        << QByteArray() << false << QByteArray(registro("2") + registro("3"))
        << QByteArray(registro("2") + registro("3"));
    QTest::newRow("all sent: the store goes")
        << QByteArray(marcado("1") + marcado("2")) << true << QByteArray() << QByteArray();
    // A lone flag with no store leaves nothing behind.
    QTest::newRow("no store, only the flag")
        << QByteArray() << true << QByteArray() << QByteArray();
}

void TstProgreso::recuperarLoQueQuedo()
{
    QFETCH(QByteArray, almacen);
    QFETCH(bool, bandera);
    QFETCH(QByteArray, temporal);
    QFETCH(QByteArray, resultado);
    if (!almacen.isEmpty())
        test::writeFile(ruta(), almacen);
    if (bandera)
        test::writeFile(enCurso(), QByteArray());
    if (!temporal.isEmpty())
        test::writeFile(this->temporal(), temporal);
    // Stands in for the next start of the program, as in muerteEnCualquierMomento.
    lote::recuperar(ruta(), this->temporal());
    QCOMPARE(test::readFile(ruta()), resultado);
    QCOMPARE(QFileInfo::exists(ruta()), !resultado.isEmpty());
    QVERIFY(!QFileInfo::exists(enCurso()));
    QVERIFY(!QFileInfo::exists(this->temporal()));
    // Nothing else is left in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             resultado.isEmpty() ? QStringList() : QStringList{almacen::kFichero});
}

void TstProgreso::registroQueNoSePuedeEscribir()
{
    // A message the server took counts as sent even when its log entry cannot be written;
    // the batch goes on and says so once.
    test::writeFile(ruta(), registros(3));
    Conexion c;
    // The failure comes before the line is appended, so registrados stays empty while all three
    // are sent.
    c.falloRegistro = [] { throw IoError(IoError::DiskFull); };
    EnvioAlmacenados envio(ruta(), temporal());
    QVERIFY(envio.enviar(c.pasos()));
    QCOMPARE(c.enviados, (QStringList{"1", "2", "3"}));
    QCOMPARE(envio.terminar(true), 0);
    QVERIFY(!QFileInfo::exists(ruta()));
    // The warning counts all three unlogged messages in one text.
    QCOMPARE(envio.aviso(), QStringLiteral("No se ha podido escribir en \"mensajes.log\" (Disk "
                                           "full): 3 mensaje(s) enviado(s) no constan en el "
                                           "registro."));
}

void TstProgreso::almacenDanadoSeDiceUnaVez_data()
{
    QTest::addColumn<QByteArray>("almacen");
    QTest::addColumn<QString>("error");
    const QByteArray malo = [] {
        // Its recipient length of 51 is one more than the recipient field holds.
        QByteArray r = registro("2");
        r[0] = char(51);
        return r;
    }();
    const QByteArray largo = [] {
        QByteArray r = registro("2");
        r[51] = char(161);
        return r;
    }();
    const QString texto = QStringLiteral(
        "El archivo \"almacen.txt\" está dañado: el mensaje 2 no es válido. No se envía ningún "
        "mensaje; revísalo en \"Editar/Borrar Mensajes Almacenados\".");
    // Two bad records, yet the error names only message 2, the first one.
    QTest::newRow("a recipient longer than its field")
        << QByteArray(registro("1") + malo + malo) << texto;
    QTest::newRow("a text longer than its field") << QByteArray(registro("1") + largo) << texto;
    // 400 record-sized blocks of 0xEE follow a good first record, so the recipient length read for
    // message 2 is far beyond its field.
    QTest::newRow("junk") << QByteArray(registro("1") + QByteArray(212 * 400, '\xEE')) << texto;
    QTest::newRow("a piece of a record at the end is no damage")
        << QByteArray(registro("1") + "pieza") << test::kNoError;
}

void TstProgreso::almacenDanadoSeDiceUnaVez()
{
    QFETCH(QByteArray, almacen);
    QFETCH(QString, error);
    test::writeFile(ruta(), almacen);
    Conexion c;
    EnvioAlmacenados envio(ruta(), temporal());
    // comprobar and enviar must give the same error. On damage, enviar sends nothing, leaves the
    // store byte for byte and makes no flag.
    QCOMPARE(test::errorOf([&] { envio.comprobar(); }), error);
    if (error != test::kNoError) {
        QCOMPARE(test::errorOf([&] { envio.enviar(c.pasos()); }), error);
        QCOMPARE(c.numero, 0);
        QCOMPARE(test::readFile(ruta()), almacen);
        QVERIFY(!QFileInfo::exists(enCurso()));
    } else {
        QVERIFY(envio.enviar(c.pasos()));
        // The trailing partial record is ignored and the whole record goes.
        QCOMPARE(c.enviados, QStringList{"1"});
    }
}

void TstProgreso::almacenQueNoSePuedeRecortar_data()
{
    QTest::addColumn<int>("carpeta");
    QTest::addColumn<int>("fichero");
    QTest::newRow("a read-only store in a read-only folder") << 0555 << 0444;
    // Even when the folder could take a replacement file, a read-only store is refused before
    // anything is sent.
    QTest::newRow("a read-only store in a folder the user may write") << 0777 << 0444;
}

void TstProgreso::almacenQueNoSePuedeRecortar()
{
    QFETCH(int, carpeta);
    QFETCH(int, fichero);
    test::writeFile(ruta(), registros(2));
    QVERIFY(::chmod(QFile::encodeName(ruta()).constData(), mode_t(fichero)) == 0);
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), mode_t(carpeta)) == 0);
    Conexion c;
    QString error;
    {
        // Permissions are checked as the user this object stands for, only within its scope.
        const test::ComoUsuario usuario;
        EnvioAlmacenados envio(ruta(), temporal());
        error = test::errorOf([&] { envio.enviar(c.pasos()); });
    }
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0700);
    QCOMPARE(error, QStringLiteral("No se puede escribir en \"almacen.txt\" (File access "
                                   "denied): no se envía ningún mensaje, porque luego no se "
                                   "podrían quitar de allí los enviados."));
    // The refusal comes before the first enviar, so the server never sees a message.
    QCOMPARE(c.numero, 0);
    QCOMPARE(test::readFile(ruta()), registros(2));
}

void TstProgreso::carpetaDeSoloLectura()
{
    // A store the user may write in a folder he may not: no flag file can be made, the marks
    // are found by looking at the store, and the store is cut down where it lies.
    test::writeFile(ruta(), registros(4));
    // The store is writable but the folder is not, so neither a flag file nor a scratch copy can
    // be created.
    QVERIFY(::chmod(QFile::encodeName(ruta()).constData(), 0666) == 0);
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0555) == 0);
    QByteArray trasMuerte;
    QByteArray trasRecuperar;
    QByteArray trasLote;
    bool existe = true;
    Conexion c;
    // Messages 1 and 2 go, and the kill comes while 3 is in flight.
    c.muerteAlEnviar = 3;
    Conexion otra;
    {
        const test::ComoUsuario usuario;
        {
            EnvioAlmacenados envio(ruta(), temporal());
            try {
                // Muerte is caught here so the rest of the run happens under the same ComoUsuario
                // scope.
                envio.enviar(c.pasos());
            } catch (const Muerte &) {
            }
        }
        trasMuerte = test::readFile(ruta());
        // No flag could be written, yet recovery still cuts the marked records by reading the
        // store itself.
        lote::recuperar(ruta(), temporal());
        trasRecuperar = test::readFile(ruta());
        EnvioAlmacenados envio(ruta(), temporal());
        if (envio.enviar(otra.pasos()))
            envio.terminar(true);
        trasLote = test::readFile(ruta());
        existe = QFileInfo::exists(ruta());
    }
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0700);
    // The marks were written into the store in place: 1 and 2 marked, 3 and 4 untouched.
    QCOMPARE(trasMuerte, marcado("1") + marcado("2") + registro("3") + registro("4"));
    QCOMPARE(trasRecuperar, registro("3") + registro("4"));
    QCOMPARE(otra.enviados, (QStringList{"3", "4"}));
    // It cannot be deleted: it stays, empty.
    QVERIFY(existe);
    QCOMPARE(trasLote, QByteArray());
}

void TstProgreso::memoriaAcotada()
{
    // A store of 40 MB whose connection goes after the first message: what stays is copied
    // a piece at a time, never held whole.
    constexpr int kRegistros = 200000;
    {
        QFile f(ruta());
        // 200 blocks of registros(1000) make 200000 records, about 42 MB, with texts 1 to 1000
        // repeating.
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray bloque = registros(1000);
        for (int i = 0; i < kRegistros / 1000; ++i)
            f.write(bloque);
    }
    const qint64 antes = picoMemoria();
    Conexion c;
    c.muerteAlEnviar = 0;
    EnvioAlmacenados::Pasos pasos = c.pasos();
    // The connection reports open only before the first send, so exactly one message goes and
    // enviar returns false.
    pasos.conectado = [&c] { return c.numero == 0; };
    EnvioAlmacenados envio(ruta(), temporal());
    envio.comprobar();
    QVERIFY(!envio.enviar(pasos));
    // terminar(false) returns the records left: 200000 - 1 = 199999.
    QCOMPARE(envio.terminar(false), kRegistros - 1);
    const qint64 crecio = picoMemoria() - antes;
    // Peak memory may grow by less than 8 MiB, a fraction of the store's size.
    QVERIFY2(crecio < 8 * 1024 * 1024, qPrintable(QString::number(crecio)));
    QCOMPARE(QFileInfo(ruta()).size(), qint64(kRegistros - 1) * almacen::kTamRegistro);
    // The first record left is the second one written, whose text is "2".
    QCOMPARE(test::readFile(ruta()).left(212), registro("2"));
}

QTEST_MAIN(TstProgreso)
#include "tst_progreso.moc"
