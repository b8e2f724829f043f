/*
 * Tests ClienteTelefono and RutaTelefono against a simulated KDE Connect daemon that each test
 * starts with its own device list through KdeConnectSimulado and waits on with listo. A test then
 * lists phones or opens a route and delivers TMensaje values, and compares two records: the sends
 * the daemon logged (envios) and what the route reported through AvisosGrabados. The shared
 * m_cliente waits 5000 ms, and m_avisos is reset before each route is built; tests that need
 * another wait build their own client. Data-driven tests cover listing, failures on opening and
 * failures on sending, each with the exact text shown.
 */
#include "CoreTestSupport.h"
#include "KdeConnectSimulado.h"

#include "core/Operadores.h"
#include "envio/AvisosEnvio.h"
#include "envio/EnvioMensaje.h"
#include "telefono/ClienteTelefono.h"
#include "telefono/RutaTelefono.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pulsara;
using test::KdeConnectSimulado;

namespace
{

// id and nombre are written last, so they override any same keys already in `mas`.
QJsonObject telefono(const QString &id, const QString &nombre, QJsonObject mas = {})
{
    mas[QStringLiteral("id")] = id;
    mas[QStringLiteral("nombre")] = nombre;
    return mas;
}

// The usual device id; prefixed with "../", or in a form like "a-b/../c", the client rejects it,
// as the opening and listing rows show.
const QString kPixel = QStringLiteral("a1b2c3d4_e5f6");

// What the route told the window, in order.
class AvisosGrabados : public AvisosEnvio
{
public:
    // Each entry is prefixed with its kind, so one list checks both the order and the channel of
    // every notice.
    void aviso(const QString &texto) override { vistos << QStringLiteral("aviso: ") + texto; }
    // Only the text is recorded; the title and icon are ignored.
    void caja(const QString &texto, const QString &, Icono) override
    {
        vistos << QStringLiteral("caja: ") + texto;
    }
    void panel(int indice, const QString &texto) override
    {
        vistos << QStringLiteral("panel %1: %2").arg(indice).arg(texto);
    }
    // Animation calls are dropped, so no expected list contains them.
    void animar(bool) override {}

    QStringList vistos;
};

} // namespace

// Needed so QList<Telefono> can be a QTest data column.
Q_DECLARE_METATYPE(QList<pulsara::Telefono>)

// The paired phone's client and route against KDE Connect's daemon stood up on a private
// session bus: the list of phones, one message, a batch, and every failure with its text.
class TstRutaTelefono : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void lista_data();
    void lista();
    void unMensaje();
    void envioTerminaEntregado();
    void loteDeTres();
    void fallosAlAbrir_data();
    void fallosAlAbrir();
    void fallosAlEnviar_data();
    void fallosAlEnviar();
    void detener();

private:
    // Tiempos{5000} is the reply wait shared by most tests; fallosAlEnviar and detener build
    // clients with other waits.
    ClienteTelefono m_cliente{ClienteTelefono::Tiempos{5000}};
    // Reused across tests; each test clears it with `= {}` before building its route.
    AvisosGrabados m_avisos;
};

void TstRutaTelefono::initTestCase()
{
    // Fails once, with a hint, instead of letting every test wait in listo for a daemon that
    // cannot reach a bus.
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run under dbus-run-session");
}

// Rows give the daemon's devices, its extra parameters and the phones expected, in order. In the
// odd-types row the name "\n Pixel\t7 \nde Ana" becomes "Pixel 7": its first non-blank line, "
// Pixel\t7 ", with the whitespace simplified. The id "a-b/../c" is left out, and "raro", whose
// properties have the wrong types, keeps its id as its name and has both flags false.
void TstRutaTelefono::lista_data()
{
    QTest::addColumn<QJsonArray>("dispositivos");
    QTest::addColumn<QJsonObject>("mas");
    QTest::addColumn<QList<Telefono>>("telefonos");
    // Device option that makes the daemon report the device as unreachable.
    const QJsonObject fuera{{QStringLiteral("alcanzable"), false}};
    QTest::newRow("uno accesible")
        << QJsonArray{telefono(kPixel, QStringLiteral("Pixel 7"))} << QJsonObject()
        << QList<Telefono>{{kPixel, QStringLiteral("Pixel 7"), true, true}};
    QJsonObject portatil = fuera;
    portatil[QStringLiteral("tipo")] = QStringLiteral("laptop");
    // Of three devices only the out-of-reach phone is listed, with both flags false; the
    // unreachable laptop and the unpaired device are dropped.
    QTest::newRow("fuera de alcance: el teléfono sí, el portátil no, ni uno sin enlazar")
        << QJsonArray{telefono(QStringLiteral("movil"), QStringLiteral("Móvil de Núria"), fuera),
                      telefono(QStringLiteral("portatil"), QStringLiteral("Portátil"), portatil),
                      telefono(QStringLiteral("ajeno"), QStringLiteral("Ajeno"),
                               {{QStringLiteral("enlazado"), false}})}
        << QJsonObject()
        << QList<Telefono>{
               {QStringLiteral("movil"), QStringLiteral("Móvil de Núria"), false, false}};
    // The tablet with SMS disabled is omitted, while the Pixel after it is still listed.
    QTest::newRow("con el complemento de SMS desactivado no se ofrece")
        << QJsonArray{telefono(QStringLiteral("sin_sms"), QStringLiteral("Tableta"),
                               {{QStringLiteral("sms"), false}}),
                      telefono(kPixel, QStringLiteral("Pixel 7"))}
        << QJsonObject() << QList<Telefono>{{kPixel, QStringLiteral("Pixel 7"), true, true}};
    // A value of another type is unknown: the phone counts as out of reach, its name as its id.
    QTest::newRow("propiedades de otro tipo, un nombre de varias líneas, un id imposible")
        << QJsonArray{telefono(QStringLiteral("raro"), QStringLiteral("x"),
                               {{QStringLiteral("raras"),
                                 QJsonObject{{QStringLiteral("isReachable"), QStringLiteral("sí")},
                                             {QStringLiteral("name"), 7}}}}),
                      telefono(kPixel, QStringLiteral("\n Pixel\t7 \nde Ana")),
                      telefono(QStringLiteral("a-b/../c"), QStringLiteral("Imposible"))}
        << QJsonObject()
        << QList<Telefono>{{QStringLiteral("raro"), QStringLiteral("raro"), false, false},
                           {kPixel, QStringLiteral("Pixel 7"), true, true}};
    // No devices on the daemon gives an empty list.
    QTest::newRow("ninguno") << QJsonArray{} << QJsonObject() << QList<Telefono>{};
    // With `lista_rara` the device list comes in another shape, and the client yields no phones at
    // all rather than the Pixel.
    QTest::newRow("una lista de otra forma")
        << QJsonArray{telefono(kPixel, QStringLiteral("Pixel 7"))}
        << QJsonObject{{QStringLiteral("lista_rara"), true}} << QList<Telefono>{};
}

void TstRutaTelefono::lista()
{
    QFETCH(QJsonArray, dispositivos);
    QFETCH(QJsonObject, mas);
    QFETCH(QList<Telefono>, telefonos);
    // One daemon per row; its destructor kills the process when the row ends.
    KdeConnectSimulado kdc(dispositivos, mas);
    QVERIFY(kdc.listo());
    const QList<Telefono> lista = m_cliente.telefonos();
    QCOMPARE(lista.size(), telefonos.size());
    // Compared field by field, so a failure names the field that differs.
    for (qsizetype i = 0; i < lista.size(); ++i) {
        QCOMPARE(lista[i].id, telefonos[i].id);
        QCOMPARE(lista[i].nombre, telefonos[i].nombre);
        QCOMPARE(lista[i].alcanzable, telefonos[i].alcanzable);
        QCOMPARE(lista[i].sms, telefonos[i].sms);
    }
}

void TstRutaTelefono::unMensaje()
{
    KdeConnectSimulado kdc({telefono(kPixel, QStringLiteral("Pixel 7"))});
    QVERIFY(kdc.listo());
    m_avisos = {};
    // The route gets the chosen phone's id and the prefix "+34", which turns "600111222" into
    // "+34600111222" in the logged send.
    RutaTelefono ruta(m_cliente, {kPixel, QStringLiteral("+34")}, m_avisos);
    ruta.abrir();
    QVERIFY(ruta.abierta());
    // Quotes, a tab, an inverted question mark and non-ASCII letters must reach the daemon
    // unchanged, as the "texto" comparison below checks.
    const QString texto = QStringLiteral("¿Hola? ñ á € \"comillas\" y\tsigue");
    const Entrega e = ruta.entregar(TMensaje{QStringLiteral("600111222"), texto});
    QVERIFY(e.aceptada);
    // An accepted delivery carries no text.
    QCOMPARE(e.texto, QString());
    ruta.cerrar();
    QVERIFY(!ruta.abierta());

    // envios drops the daemon's ready marker, so only real sendSms calls are counted.
    const QList<QJsonObject> envios = kdc.envios();
    QCOMPARE(envios.size(), 1);
    const QJsonObject envio{{QStringLiteral("dispositivo"), kPixel},
                            {QStringLiteral("direcciones"), QJsonArray{"+34600111222"}},
                            {QStringLiteral("formas"), QJsonArray{"(s)"}},
                            {QStringLiteral("texto"), texto},
                            {QStringLiteral("adjuntos"), 0},
                            {QStringLiteral("sim"), -1}};
    QCOMPARE(envios[0], envio);
    // Exactly two panel notices, one before the send and one after it, and no aviso or caja.
    QCOMPARE(m_avisos.vistos, QStringList({QStringLiteral("panel 0: Enviando por el teléfono..."),
                                           QStringLiteral("panel 0: Mensaje entregado")}));
}

// The single send through the phone ends on the phone's word, not the mail's: "Mensaje
// entregado", once the send is in the log.
void TstRutaTelefono::envioTerminaEntregado()
{
    KdeConnectSimulado kdc({telefono(kPixel, QStringLiteral("Pixel 7"))});
    QVERIFY(kdc.listo());
    m_avisos = {};
    // Keeps the message log in a directory that goes away with the test.
    QTemporaryDir dir;
    RutaTelefono ruta(m_cliente, {kPixel, QStringLiteral("+34")}, m_avisos);
    // The route is never opened here: EnvioMensaje::enviar takes it through the send, and the
    // daemon still receives exactly one.
    EnvioMensaje(m_avisos, dir.filePath(QStringLiteral("mensajes.log")))
        .enviar(ruta, TMensaje{QStringLiteral("600111222"), QStringLiteral("hola")});
    QCOMPARE(kdc.envios().size(), 1);
    // The second "Mensaje entregado" comes from EnvioMensaje itself, after the route's own notice.
    QCOMPARE(m_avisos.vistos, QStringList({QStringLiteral("panel 0: Enviando por el teléfono..."),
                                           QStringLiteral("panel 0: Mensaje entregado"),
                                           QStringLiteral("panel 0: Mensaje entregado")}));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("mensajes.log"))));
}

// One route takes the three messages of a stored batch, each address as the store keeps it,
// to the phone chosen by its id.
void TstRutaTelefono::loteDeTres()
{
    // "otro" comes first, so a route that took the first phone instead of the one chosen by id
    // would fail the device check.
    KdeConnectSimulado kdc({telefono(QStringLiteral("otro"), QStringLiteral("Otro")),
                            telefono(kPixel, QStringLiteral("Pixel 7"))});
    QVERIFY(kdc.listo());
    m_avisos = {};
    RutaTelefono ruta(m_cliente, {kPixel, QStringLiteral("+351")}, m_avisos);
    ruta.abrir();
    QVERIFY(ruta.abierta());
    // Two addresses go through operadores::direccion; after the route adds "+351", message i must
    // read "+35160000000" followed by i+1, for example "+351600000003" for the plain third number.
    const QList<TMensaje> lote{
        TMensaje{operadores::direccion(operadores::Clase::MoviStar, QStringLiteral("600000001")),
                 QStringLiteral("uno ¿sí?")},
        TMensaje{operadores::direccion(operadores::Clase::Airtel, QStringLiteral("600000002")),
                 QStringLiteral("dos €")},
        TMensaje{QStringLiteral("600000003"), QStringLiteral("tres")}};
    for (const TMensaje &m : lote)
        QVERIFY(ruta.entregar(m).aceptada);
    // The route stays open through the whole batch.
    QVERIFY(ruta.abierta());

    const QList<QJsonObject> envios = kdc.envios();
    QCOMPARE(envios.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(envios[i][QStringLiteral("dispositivo")].toString(), kPixel);
        QCOMPARE(envios[i][QStringLiteral("direcciones")].toArray(),
                 QJsonArray{QStringLiteral("+35160000000%1").arg(i + 1)});
        QCOMPARE(envios[i][QStringLiteral("texto")].toString(), lote[i].mensaje);
    }
}

void TstRutaTelefono::fallosAlAbrir_data()
{
    // demonio says whether a daemon runs at all; an empty `elegido` means the first phone.
    QTest::addColumn<bool>("demonio");
    QTest::addColumn<QJsonArray>("dispositivos");
    QTest::addColumn<QString>("elegido");
    QTest::addColumn<QString>("aviso");
    const QJsonObject fuera{{QStringLiteral("alcanzable"), false}};
    QTest::newRow("KDE Connect no está en marcha")
        << false << QJsonArray() << kPixel << QStringLiteral("KDE Connect no está en marcha");
    // The only device is unpaired, and with no phone chosen the text is kSinTelefono.
    QTest::newRow("ningún teléfono enlazado")
        << true
        << QJsonArray{telefono(kPixel, QStringLiteral("Ajeno"),
                               {{QStringLiteral("enlazado"), false}})}
        << QString() << ClienteTelefono::kSinTelefono;
    QTest::newRow("el elegido ya no está enlazado")
        << true << QJsonArray{telefono(QStringLiteral("otro"), QStringLiteral("Otro"))} << kPixel
        << ClienteTelefono::kNoEncontrado;
    // The "../" prefix makes the id not found, even though kPixel itself is present.
    QTest::newRow("un id que no es de KDE Connect")
        << true << QJsonArray{telefono(kPixel, QStringLiteral("Pixel 7"))}
        << QStringLiteral("../") + kPixel << ClienteTelefono::kNoEncontrado;
    QTest::newRow("fuera de alcance")
        << true << QJsonArray{telefono(kPixel, QStringLiteral("Pixel 7"), fuera)} << kPixel
        << ClienteTelefono::kNoAlcanzable.arg(QStringLiteral("Pixel 7"));
    // With no phone chosen the first one is taken, and being out of reach it fails with its name
    // in the text.
    QTest::newRow("el primero, fuera de alcance")
        << true << QJsonArray{telefono(kPixel, QStringLiteral("Pixel 7"), fuera)} << QString()
        << ClienteTelefono::kNoAlcanzable.arg(QStringLiteral("Pixel 7"));
    QTest::newRow("complemento de SMS desactivado")
        << true
        << QJsonArray{telefono(kPixel, QStringLiteral("Pixel 7"), {{QStringLiteral("sms"), false}})}
        << kPixel << ClienteTelefono::kSinSms.arg(QStringLiteral("Pixel 7"));
}

void TstRutaTelefono::fallosAlAbrir()
{
    QFETCH(bool, demonio);
    QFETCH(QJsonArray, dispositivos);
    QFETCH(QString, elegido);
    QFETCH(QString, aviso);
    // Left empty for the row without a daemon, so no bus object exists at all.
    std::unique_ptr<KdeConnectSimulado> kdc;
    if (demonio) {
        kdc = std::make_unique<KdeConnectSimulado>(dispositivos);
        QVERIFY(kdc->listo());
    }
    m_avisos = {};
    RutaTelefono ruta(m_cliente, {elegido, QStringLiteral("+34")}, m_avisos);
    ruta.abrir();
    QVERIFY(!ruta.abierta());
    // A failed opening gives exactly one aviso and no panel notice.
    QCOMPARE(m_avisos.vistos, QStringList{QStringLiteral("aviso: ") + aviso});
    // A route that did not open hands nothing over.
    const Entrega e = ruta.entregar(TMensaje{QStringLiteral("600111222"), QStringLiteral("hola")});
    QVERIFY(!e.aceptada);
    // Without a daemon there is no log to count.
    if (kdc)
        QCOMPARE(kdc->envios().size(), 0);
}

void TstRutaTelefono::fallosAlEnviar_data()
{
    // `como` holds the device's options for the daemon; `recibidos` is how many sends it must log.
    QTest::addColumn<QJsonObject>("como");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("sigueAbierta");
    QTest::addColumn<int>("recibidos");
    // Only the first non-blank line of the refusal follows the fixed prefix. The route stays open,
    // so the second message is also sent and refused: 2 received.
    QTest::newRow("rechazado: su motivo en una línea")
        << QJsonObject{{QStringLiteral("rechazo"),
                        QStringLiteral("\nPermiso denegado por el teléfono\nTraza: ...")}}
        << QStringLiteral("KDE Connect no ha aceptado el mensaje: Permiso denegado por el "
                          "teléfono")
        << true << 2;
    // Its SMS object goes with the phone: the route closes.
    QTest::newRow("el teléfono se va tras el primero")
        << QJsonObject{{QStringLiteral("sale_tras"), 1}}
        << ClienteTelefono::kNoAlcanzable.arg(QStringLiteral("Pixel 7")) << false << 1;
    // The daemon stays silent 3000 ms while the client waits 500 ms (see below); the route closes
    // after the single send.
    QTest::newRow("no contesta a tiempo") << QJsonObject{{QStringLiteral("mudo"), 3000}}
                                          << ClienteTelefono::kSinRespuesta << false << 1;
}

// The first message and then the second, handed over the same route.
void TstRutaTelefono::fallosAlEnviar()
{
    QFETCH(QJsonObject, como);
    QFETCH(QString, texto);
    QFETCH(bool, sigueAbierta);
    QFETCH(int, recibidos);
    KdeConnectSimulado kdc({telefono(kPixel, QStringLiteral("Pixel 7"), como)});
    QVERIFY(kdc.listo());
    m_avisos = {};
    // 500 ms for the silent daemon, so the wait ends well before its 3000 ms; 5000 ms otherwise.
    const ClienteTelefono cliente(ClienteTelefono::Tiempos{como.contains("mudo") ? 500 : 5000});
    RutaTelefono ruta(cliente, {kPixel, QStringLiteral("+34")}, m_avisos);
    ruta.abrir();
    QVERIFY(ruta.abierta());
    Entrega e = ruta.entregar(TMensaje{QStringLiteral("600000001"), QStringLiteral("uno")});
    // With `sale_tras` 1 the first send succeeds and the failure is expected on the second.
    if (como.contains("sale_tras")) {
        QVERIFY(e.aceptada);
        e = ruta.entregar(TMensaje{QStringLiteral("600000002"), QStringLiteral("dos")});
    }
    QVERIFY(!e.aceptada);
    QCOMPARE(e.texto, texto);
    QCOMPARE(ruta.abierta(), sigueAbierta);
    if (sigueAbierta) {
        // A refusal is of that message only: the route takes the next.
        QVERIFY(
            !ruta.entregar(TMensaje{QStringLiteral("600000002"), QStringLiteral("dos")}).aceptada);
    } else {
        // What a batch tells once it stops there.
        QCOMPARE(ruta.textoCorte(), texto + QLatin1Char('.'));
    }
    // Also checks that a closed route sent nothing more after the failure.
    QCOMPARE(kdc.envios().size(), recibidos);
}

// A daemon that holds the call: the stop ends the wait at once, with nothing to tell, and
// nothing more reaches the phone.
void TstRutaTelefono::detener()
{
    KdeConnectSimulado kdc(
        {telefono(kPixel, QStringLiteral("Pixel 7"), {{QStringLiteral("mudo"), 5000}})});
    QVERIFY(kdc.listo());
    m_avisos = {};
    // Only the stop can end the wait before this.
    const ClienteTelefono cliente(ClienteTelefono::Tiempos{60000});
    RutaTelefono ruta(cliente, {kPixel, QStringLiteral("+34")}, m_avisos);
    ruta.abrir();
    QVERIFY(ruta.abierta());
    bool detenida = false;
    QObject contexto;
    // The stop is triggered only after the daemon has logged the send, that is, while entregar is
    // still waiting for its reply.
    test::whenTrue(
        &contexto, [&] { return !kdc.envios().isEmpty(); },
        [&] {
            detenida = true;
            ruta.detener();
        });
    // entregar returns only after the stop has run, as `detenida` confirms.
    const Entrega e = ruta.entregar(TMensaje{QStringLiteral("600111222"), QStringLiteral("hola")});
    QVERIFY(detenida);
    QVERIFY(!e.aceptada);
    // A stop is not a failure to report: the text stays empty.
    QCOMPARE(e.texto, QString());
    QVERIFY(!ruta.abierta());

    // Stopped for good, without a word.
    QVERIFY(!ruta.entregar(TMensaje{QStringLiteral("600111333"), QStringLiteral("otro")}).aceptada);
    // Opening again after a stop does nothing.
    ruta.abrir();
    QVERIFY(!ruta.abierta());
    // Only the opening panel notice: no delivery notice and no aviso, for the stop or the later
    // calls.
    QCOMPARE(m_avisos.vistos, QStringList{QStringLiteral("panel 0: Enviando por el teléfono...")});
    QCOMPARE(kdc.envios().size(), 1);
}

// GUI-less main: the route and client need only a core application and its event loop.
QTEST_GUILESS_MAIN(TstRutaTelefono)
#include "tst_rutatelefono.moc"
