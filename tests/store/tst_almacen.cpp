#include "CoreTestSupport.h"

#include "platform/Cp1252.h"
#include "platform/IoError.h"
#include "store/Almacen.h"
#include "store/EnvioAlmacenados.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <memory>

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
    std::vector<TMensaje> lista;
    try {
        almacen::cargar(ruta(), lista);
        QFAIL("a trailing piece must fail the load");
    } catch (const IoError &e) {
        QCOMPARE(e.text(), QStringLiteral("Read beyond end of file"));
    }
    QCOMPARE(lista.size(), size_t(2));
    QCOMPARE(lista[1].mensaje, QStringLiteral("2"));
    bool completo = true;
    QCOMPARE(almacen::decodificarTodo(test::readFile(ruta()), &completo).size(), size_t(2));
    QVERIFY(!completo);
}

void TstAlmacen::escribirYBorrar()
{
    test::writeFile(ruta(), registro("a@x", "viejo", 'Z'));
    const std::vector<TMensaje> lista{mensaje("a@x", "nuevo"), mensaje("b@x", "otro")};
    almacen::escribir(ruta(), lista);
    QCOMPARE(test::readFile(ruta()), registro("a@x", "nuevo") + registro("b@x", "otro"));
    std::vector<TMensaje> leida;
    almacen::cargar(ruta(), leida);
    QVERIFY(leida == lista);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{almacen::kFichero});
    almacen::escribir(ruta(), {});
    QVERIFY(!QFileInfo::exists(ruta()));
    // Nothing to delete is no failure; a folder in the store's place is.
    almacen::escribir(ruta(), {});
    QVERIFY(QDir().mkpath(ruta() + "/dentro"));
    QVERIFY_THROWS_EXCEPTION(IoError, almacen::escribir(ruta(), {}));
}

void TstAlmacen::escribirFallidoDejaElAlmacen()
{
    const QByteArray antes = registro("a@x", "1") + registro("b@x", "2");
    test::writeFile(ruta(), antes);
    std::vector<TMensaje> lista(3, mensaje("c@x", "tres"));
    // A file size limit makes the write fail part-way, as a full disk would; root too.
    QString error;
    try {
        const test::FileSizeLimit limite(300);
        almacen::escribir(ruta(), lista);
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
    QCOMPARE(c.progreso, (QStringList{"1/5", "2/5", "3/5", "4/5"}));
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
    QCOMPARE(c.progreso, (QStringList{"1/3", "2/3", "3/3"}));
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
