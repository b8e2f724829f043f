/*
 * Drives ClienteModem and RutaMovil against a ModemManagerSimulado on a private bus, which
 * initTestCase creates once, and checks the modem list, single and batch sends, and the text of
 * each failure. Each test starts its own ModemManagerSimulado, which records every create, send
 * and delete call. It then opens a RutaMovil over the shared client, with an Avisos sink that
 * keeps panel 0's texts and every notice. abrir must come before entregar. Once the modem vanishes
 * or the route is stopped, later entregar calls are refused without reaching the modem. Tests read
 * the recorded calls back to prove what reached the modem and in what order.
 */
#include "CoreTestSupport.h"
#include "ModemSimulado.h"

#include "envio/AvisosEnvio.h"
#include "envio/RutaMovil.h"
#include "modem/ClienteModem.h"

#include <QTest>
#include <memory>

using namespace pulsara;
using test::ModemManagerSimulado;

namespace
{

// Short waits: the stand-in answers at once, and a modem that says nothing is given up soon.
ClienteModem::Tiempos tiemposDePrueba()
{
    ClienteModem::Tiempos t;
    t.llamadaMs = 5000;
    // fallosAlEnviar's "calla" row waits out this envioMs before failing with kSinRespuesta, so
    // raising it slows that row. detener lifts it to 60000 so that only the stop can end its wait.
    t.envioMs = 1500;
    t.sondeoMs = 100;
    return t;
}

// An empty modem lets the route take the one modem listed, as unMensaje shows with Modem/0.
// fallosAlAbrir passes a name to test a choice that is not present.
archivo_modem::Ajustes usarModem(const QString &modem = QString())
{
    // The prefix goes in front of each number: "600111222" goes out as "+34600111222", as
    // unMensaje checks.
    return {archivo_modem::Via::Modem, modem, QStringLiteral("+34"), QString()};
}

// One Quectel EC25 on Movistar at signal 80, in test::modem's default state, which the send tests
// open and send through.
QJsonArray unModemListo()
{
    return {test::modem(QStringLiteral("Quectel"), QStringLiteral("EC25"),
                        QStringLiteral("Movistar"), 80)};
}

// What the route tells the window: the panel's texts and the notices, in order.
class Avisos : public AvisosEnvio
{
public:
    // paneles keeps only panel 0's texts, in the order the route shows them. avisos gathers plain
    // notices and message boxes alike, so one list holds every notice.
    QStringList paneles;
    QStringList avisos;

    void aviso(const QString &texto) override { avisos.append(texto); }
    // A box's title and icon are dropped because tests compare only its text.
    void caja(const QString &texto, const QString &, Icono) override { avisos.append(texto); }
    void panel(int indice, const QString &texto) override
    {
        // Other panel indexes are ignored, so paneles is panel 0's sequence alone.
        if (indice == 0)
            paneles.append(texto);
    }
    void animar(bool) override {}
};

// Only recipient and text are set; every other field keeps its default.
TMensaje mensaje(const QString &numero, const QString &texto)
{
    TMensaje m;
    m.destinatario = numero;
    m.mensaje = texto;
    return m;
}

} // namespace

// The modem's client and route against ModemManager stood up on a private system bus: the
// list of modems, one message, a batch, and every failure with its text.
class TstRutaMovil : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void lista_data();
    void lista();
    void unMensaje();
    void loteConUnRechazo();
    void desapareceEnMitadDelLote_data();
    void desapareceEnMitadDelLote();
    void fallosAlAbrir_data();
    void fallosAlAbrir();
    void fallosAlEnviar_data();
    void fallosAlEnviar();
    void detener_data();
    void detener();

private:
    // Kept for the whole run; initTestCase fails the run if it could not be set up.
    std::unique_ptr<test::BusPrivado> m_bus;
    // One client with the short test timings, shared by every test except detener, which builds
    // its own with a longer send wait.
    ClienteModem m_cliente{tiemposDePrueba()};
};

void TstRutaMovil::initTestCase()
{
    m_bus = std::make_unique<test::BusPrivado>();
    // If initTestCase fails, QTest runs none of the other tests, all of which need the bus.
    QVERIFY(m_bus->ok());
}

void TstRutaMovil::lista_data()
{
    QTest::addColumn<QJsonObject>("modem");
    QTest::addColumn<QString>("estado");
    // Each row's modem differs only in state, so each row checks one state-to-text mapping; the
    // row names tell which state each number is meant to be.
    auto m = [](int estado) {
        return test::modem(QStringLiteral("Huawei"), QStringLiteral("E3372"),
                           QStringLiteral("Orange"), 42, estado);
    };
    QTest::newRow("registrado") << m(8) << QStringLiteral("Listo");
    QTest::newRow("conectado") << m(11) << QStringLiteral("Listo");
    QTest::newRow("bloqueado") << m(2) << QStringLiteral("Bloqueado por PIN");
    QTest::newRow("buscando red") << m(7) << QStringLiteral("Sin cobertura");
    QTest::newRow("activado sin red") << m(6) << QStringLiteral("Sin cobertura");
    // Both state -1 rows differ only in motivo (one also sets the SIM to "/"), and both expect
    // "Sin SIM".
    QJsonObject sinSim = m(-1);
    sinSim[QStringLiteral("motivo")] = 2;
    sinSim[QStringLiteral("sim")] = QStringLiteral("/");
    QTest::newRow("sin SIM") << sinSim << QStringLiteral("Sin SIM");
    QJsonObject errorSim = m(-1);
    errorSim[QStringLiteral("motivo")] = 3;
    QTest::newRow("SIM con error") << errorSim << QStringLiteral("Sin SIM");
}

void TstRutaMovil::lista()
{
    QFETCH(QJsonObject, modem);
    QFETCH(QString, estado);
    QJsonObject segundo = test::modem(QStringLiteral("Sierra"), QStringLiteral("EM7455"),
                                      QStringLiteral("Vodafone ES"), 100);
    segundo[QStringLiteral("id")] = QStringLiteral("sierra-1");
    // The second modem is always ready, which shows that the list keeps the given order and fills
    // each entry apart from the first's state.
    ModemManagerSimulado mm({modem, segundo});
    QVERIFY(mm.listo());
    const QList<Modem> lista = m_cliente.modems();
    QCOMPARE(lista.size(), 2);
    QCOMPARE(lista[0].fabricante, QStringLiteral("Huawei"));
    QCOMPARE(lista[0].modelo, QStringLiteral("E3372"));
    QCOMPARE(lista[0].operador, QStringLiteral("Orange"));
    QCOMPARE(lista[0].senal, 42);
    // Compared through textoEstado, so the row's Spanish label is what is checked rather than the
    // enum value.
    QCOMPARE(textoEstado(lista[0].estado), estado);
    // No row sets mensajeria, so it is expected on whatever the state.
    QVERIFY(lista[0].mensajeria);
    QCOMPARE(lista[1].identificador, QStringLiteral("sierra-1"));
    QCOMPARE(lista[1].operador, QStringLiteral("Vodafone ES"));
    QCOMPARE(lista[1].senal, 100);
    QCOMPARE(lista[1].estado, EstadoModem::Listo);
}

void TstRutaMovil::unMensaje()
{
    ModemManagerSimulado mm(unModemListo());
    QVERIFY(mm.listo());
    Avisos avisos;
    RutaMovil ruta(m_cliente, usarModem(), avisos);
    ruta.abrir();
    QVERIFY(ruta.abierta());
    // As the user wrote it: characters outside GSM, quotes, a long text the modem splits.
    const QString texto = QStringLiteral("¿Qué tal, Núñez? \"5 €\" [ok] ") + QString(150, 'x');
    // entregar returns with the outcome. An empty texto with aceptada true means the network took
    // the message.
    const Entrega e = ruta.entregar(mensaje(QStringLiteral("600111222"), texto));
    QCOMPARE(e.texto, QString());
    QVERIFY(e.aceptada);
    ruta.cerrar();
    QVERIFY(!ruta.abierta());
    // A successful send raises no notice; its progress goes only to panel 0.
    QVERIFY(avisos.avisos.isEmpty());

    const QList<QJsonObject> r = mm.registro();
    // Exactly three calls reach the modem, in order: create, send, delete.
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0][QStringLiteral("modem")].toString(),
             QStringLiteral("/org/freedesktop/ModemManager1/Modem/0"));
    QCOMPARE(r[0][QStringLiteral("number")].toString(), QStringLiteral("+34600111222"));
    // The text arrives unchanged: non-GSM characters, quotes and the 150 trailing x's are neither
    // split nor escaped by the route.
    QCOMPARE(r[0][QStringLiteral("text")].toString(), texto);
    // The path returned by the create call is the one the send and the delete must name.
    const QString sms = r[0][QStringLiteral("crear")].toString();
    QCOMPARE(r[1][QStringLiteral("enviar")].toString(), sms);
    // Once sent, the message leaves the modem's storage.
    QCOMPARE(r[2][QStringLiteral("borrar")].toString(), sms);

    QCOMPARE(avisos.paneles, QStringList({QStringLiteral("Conectando con el módem..."),
                                          QStringLiteral("Enviando por el módem..."),
                                          QStringLiteral("Mensaje entregado a la red")}));
}

void TstRutaMovil::loteConUnRechazo()
{
    // One answer per send, in turn. The second is a refusal, with its reason after the colon.
    ModemManagerSimulado mm(unModemListo(),
                            {QStringLiteral("enviado"),
                             QStringLiteral("rechazado:Número de destino no válido"),
                             QStringLiteral("enviado")});
    QVERIFY(mm.listo());
    Avisos avisos;
    // Prefix "+351" instead of the default shows that the prefix is taken from the settings.
    RutaMovil ruta(m_cliente,
                   {archivo_modem::Via::Modem, QString(), QStringLiteral("+351"), QString()},
                   avisos);
    ruta.abrir();
    QVERIFY(ruta.abierta());
    const QStringList numeros{QStringLiteral("600000001"), QStringLiteral("600000002"),
                              QStringLiteral("600000003")};
    const QStringList textos{QStringLiteral("uno"), QStringLiteral("dos"),
                             QStringLiteral("tres\ttabulado")};
    QList<Entrega> entregas;
    QList<bool> abierta;
    for (int i = 0; i < 3; ++i) {
        // abierta is sampled after each send, so the check below covers the route's state
        // mid-batch, not only at the end.
        entregas << ruta.entregar(mensaje(numeros[i], textos[i]));
        abierta << ruta.abierta();
    }

    QVERIFY(entregas[0].aceptada);
    QVERIFY(!entregas[1].aceptada);
    // The reason after "rechazado:" is appended to the fixed lead-in.
    QCOMPARE(entregas[1].texto,
             QStringLiteral("El módem no ha enviado el mensaje: Número de destino no válido"));
    // A refusal is of that message only: the route stays open and takes the next.
    QCOMPARE(abierta, (QList<bool>{true, true, true}));
    QVERIFY(entregas[2].aceptada);

    const QList<QJsonObject> creados = mm.creados();
    QCOMPARE(creados.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(creados[i][QStringLiteral("number")].toString(),
                 QStringLiteral("+351") + numeros[i]);
        // The tab in the third text reaches the modem as it is.
        QCOMPARE(creados[i][QStringLiteral("text")].toString(), textos[i]);
    }
    // The refused message is deleted from the modem too.
    QCOMPARE(mm.borrados().size(), 3);
}

void TstRutaMovil::desapareceEnMitadDelLote_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("el módem se va") << QStringLiteral("desaparece");
    QTest::newRow("el servicio se acaba") << QStringLiteral("muere");
}

void TstRutaMovil::desapareceEnMitadDelLote()
{
    QFETCH(QString, como);
    // The first send succeeds. The second answer makes the modem, or the whole service, go away
    // during that send.
    ModemManagerSimulado mm(unModemListo(), {QStringLiteral("enviado"), como});
    QVERIFY(mm.listo());
    Avisos avisos;
    RutaMovil ruta(m_cliente, usarModem(), avisos);
    ruta.abrir();
    QVERIFY(ruta.entregar(mensaje(QStringLiteral("600000001"), QStringLiteral("uno"))).aceptada);
    const Entrega e = ruta.entregar(mensaje(QStringLiteral("600000002"), QStringLiteral("dos")));
    QVERIFY(!e.aceptada);
    QCOMPARE(e.texto, ClienteModem::kDesaparecido);
    // Nothing more goes through the route: the rest of a batch stays stored.
    QVERIFY(!ruta.abierta());
    // textoCorte keeps the cause after entregar has returned: the failure text plus a full stop.
    QCOMPARE(ruta.textoCorte(), ClienteModem::kDesaparecido + QLatin1Char('.'));
    const Entrega tercera =
        ruta.entregar(mensaje(QStringLiteral("600000003"), QStringLiteral("tres")));
    QVERIFY(!tercera.aceptada);
    // Once cut, entregar answers kNoAbierta without reaching the modem, which the count of 2
    // created messages confirms.
    QCOMPARE(tercera.texto, RutaMovil::kNoAbierta);
    QCOMPARE(mm.creados().size(), 2);
}

void TstRutaMovil::fallosAlAbrir_data()
{
    QTest::addColumn<bool>("servicio");
    QTest::addColumn<QJsonArray>("modems");
    QTest::addColumn<QString>("elegido");
    QTest::addColumn<QString>("texto");
    // con builds one ZTE modem and, when clave is not null, overrides that field. estado defaults
    // to 8, the number lista_data's "registrado" row uses.
    auto con = [](const char *clave, const QJsonValue &valor, int estado = 8) {
        QJsonObject m = test::modem(QStringLiteral("ZTE"), QStringLiteral("MF823"),
                                    QStringLiteral("Movistar"), 60, estado);
        if (clave)
            m[QLatin1String(clave)] = valor;
        return QJsonArray{m};
    };
    // servicio false starts no ModemManagerSimulado, so the bus offers no such service.
    QTest::newRow("sin servicio") << false << QJsonArray() << QString()
                                  << QStringLiteral("No se encuentra el servicio de módems "
                                                    "(ModemManager)");
    QTest::newRow("sin módem") << true << QJsonArray() << QString() << ClienteModem::kSinModem;
    QTest::newRow("el elegido no está")
        << true << con("id", QStringLiteral("uno")) << "otro" << ClienteModem::kNoEncontrado;
    QTest::newRow("sin SIM") << true << con("sim", QStringLiteral("/"), -1) << QString()
                             << ClienteModem::kSinSim;
    QTest::newRow("bloqueado por PIN")
        << true << con(nullptr, {}, 2) << QString() << ClienteModem::kBloqueado;
    QTest::newRow("sin cobertura")
        << true << con(nullptr, {}, 7) << QString() << ClienteModem::kSinCobertura;
    QTest::newRow("sin mensajería")
        << true << con("mensajeria", false) << QString() << ClienteModem::kSinMensajeria;
}

void TstRutaMovil::fallosAlAbrir()
{
    QFETCH(bool, servicio);
    QFETCH(QJsonArray, modems);
    QFETCH(QString, elegido);
    QFETCH(QString, texto);
    // Held by pointer so that the "sin servicio" row can run with none at all.
    std::unique_ptr<ModemManagerSimulado> mm;
    if (servicio) {
        mm = std::make_unique<ModemManagerSimulado>(modems);
        QVERIFY(mm->listo());
    }
    Avisos avisos;
    RutaMovil ruta(m_cliente, usarModem(elegido), avisos);
    ruta.abrir();
    // Told in a notice, the route closed.
    QCOMPARE(avisos.avisos, QStringList{texto});
    QVERIFY(!ruta.abierta());
    // A failed open must create nothing on the modem.
    if (mm)
        QCOMPARE(mm->creados().size(), 0);
}

void TstRutaMovil::fallosAlEnviar_data()
{
    // How the modem answers the one send.
    QTest::addColumn<QString>("como");
    // Still open after it: the refusal was of that message only.
    QTest::addColumn<bool>("abierta");
    QTest::addColumn<QString>("texto");
    QTest::newRow("rechazado con su motivo")
        << QStringLiteral("rechazado:Red no disponible") << true
        << QStringLiteral("El módem no ha enviado el mensaje: Red no disponible");
    // A refusal and "vuelve" leave the route open. Only "calla", a modem that never answers,
    // closes it once envioMs runs out.
    QTest::newRow("vuelve a guardado")
        << QStringLiteral("vuelve") << true << ClienteModem::kNoEnviado;
    QTest::newRow("no contesta") << QStringLiteral("calla") << false << ClienteModem::kSinRespuesta;
}

void TstRutaMovil::fallosAlEnviar()
{
    QFETCH(QString, como);
    QFETCH(bool, abierta);
    QFETCH(QString, texto);
    ModemManagerSimulado mm(unModemListo(), {como});
    QVERIFY(mm.listo());
    Avisos avisos;
    RutaMovil ruta(m_cliente, usarModem(), avisos);
    ruta.abrir();
    QVERIFY(ruta.abierta());
    const Entrega e = ruta.entregar(mensaje(QStringLiteral("600111222"), QStringLiteral("hola")));
    QCOMPARE(e.texto, texto);
    QVERIFY(!e.aceptada);
    QCOMPARE(ruta.abierta(), abierta);
    // Whatever the failure, panel 0's last text is the sending one; no success line follows it.
    QCOMPARE(avisos.paneles.last(), RutaMovil::kEnviando);
    // The message is created in every row, so each failure comes at or after the send.
    QCOMPARE(mm.creados().size(), 1);
}

void TstRutaMovil::detener_data()
{
    // crearMs delays the create call, which opens a window where the stop lands before the message
    // exists.
    QTest::addColumn<int>("crearMs");
    QTest::addColumn<bool>("alCrear"); // stopped while the message is created, else sent
    QTest::newRow("while the modem sends: it leaves the modem") << 0 << false;
    QTest::newRow("while ModemManager creates it: deleted once it is there") << 1000 << true;
}

// A modem that never says "sent": the stop ends the send at once, with nothing to tell, and
// the message does not stay in the modem.
void TstRutaMovil::detener()
{
    QFETCH(int, crearMs);
    QFETCH(bool, alCrear);
    // With "calla", no answer to the send ever comes.
    ModemManagerSimulado mm(unModemListo(), {QStringLiteral("calla")}, crearMs);
    QVERIFY(mm.listo());
    // Only the stop can end the wait for the modem before this.
    ClienteModem::Tiempos t = tiemposDePrueba();
    t.envioMs = 60000;
    // A client of its own, so the 60000 wait does not change m_cliente for later tests.
    const ClienteModem cliente(t);
    Avisos avisos;
    RutaMovil ruta(cliente, usarModem(), avisos);
    ruta.abrir();
    QVERIFY(ruta.abierta());
    bool detenida = false;
    QObject contexto;
    // whenTrue calls ruta.detener from the event loop once the chosen call shows up in the record,
    // while entregar is still waiting.
    test::whenTrue(
        &contexto, [&] { return alCrear ? !mm.creados().isEmpty() : !mm.enviados().isEmpty(); },
        [&] {
            detenida = true;
            ruta.detener();
        });
    const Entrega e = ruta.entregar(mensaje(QStringLiteral("600111222"), QStringLiteral("hola")));
    QVERIFY(detenida);
    QVERIFY(!e.aceptada);
    // A stop yields an empty texto, unlike the failure cases in fallosAlEnviar.
    QCOMPARE(e.texto, QString());
    QVERIFY(!ruta.abierta());
    // Stopped during creation, the send never happens; stopped while sending, exactly one send was
    // made.
    QCOMPARE(mm.enviados().size(), alCrear ? 0 : 1);
    QCOMPARE(mm.creados().size(), 1);
    const QString sms = mm.creados().constFirst()[QStringLiteral("crear")].toString();
    // QTRY_COMPARE because, in the creation row, the delete can only follow the create, which may
    // finish after entregar has returned.
    QTRY_COMPARE(mm.borrados(), QStringList{sms});

    // Stopped for good: nothing more reaches the modem, without a word.
    const Entrega otra =
        ruta.entregar(mensaje(QStringLiteral("600111333"), QStringLiteral("otro")));
    QVERIFY(!otra.aceptada);
    QCOMPARE(otra.texto, QString());
    // abrir after a stop does not reopen the route.
    ruta.abrir();
    QVERIFY(!ruta.abierta());
    QVERIFY(avisos.avisos.isEmpty());
    QCOMPARE(mm.creados().size(), 1);
}

QTEST_GUILESS_MAIN(TstRutaMovil)
#include "tst_rutamovil.moc"
