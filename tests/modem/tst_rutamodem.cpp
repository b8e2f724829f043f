/*
 * Exercises ClienteModem and RutaModem against ModemManagerSimulado, which runs on a private bus
 * created once for the whole run. Each test starts its own ModemManagerSimulado with a list of
 * modems and, optionally, a script of per-message outcomes. It then opens a RutaModem over a
 * client and sends with entregar. Finally it checks the Entrega result and text, the estado
 * signals, and what the service recorded as created, sent or deleted. A route must be opened with
 * abrir before entregar. Once the modem vanishes or detener is called, the route stays closed.
 */
#include "CoreTestSupport.h"
#include "ModemSimulado.h"

#include "modem/ClienteModem.h"
#include "modem/RutaModem.h"

#include <QSignalSpy>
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
    // envioMs bounds the wait for the modem to report a message as sent: the "calla" row of
    // fallosAlEnviar ends in kSinRespuesta after it, and detener raises it to 60000 so that only
    // the stop can end that wait.
    t.envioMs = 1500;
    t.sondeoMs = 100;
    return t;
}

// An empty modem id takes whichever modem is there, while a named one must match an id ("otro"
// against "uno" gives kNoEncontrado). "+34" is the prefix: "600111222" is sent as "+34600111222".
archivo_modem::Ajustes usarModem(const QString &modem = QString())
{
    return {true, modem, QStringLiteral("+34")};
}

// Built without a state argument, so it gets the default that lista expects to read as
// EstadoModem::Listo.
QJsonArray unModemListo()
{
    return {test::modem(QStringLiteral("Quectel"), QStringLiteral("EC25"),
                        QStringLiteral("Movistar"), 80)};
}

} // namespace

// The modem's client and route against ModemManager stood up on a private system bus: the
// list of modems, one message, a batch, and every failure with its text.
class TstRutaModem : public QObject
{
    Q_OBJECT
private slots:
    // A failed bus stops every test in the class, since each ModemManagerSimulado needs it.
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
    std::unique_ptr<test::BusPrivado> m_bus;
    // Shared by every test except detener, which builds its own client with a longer send wait.
    ClienteModem m_cliente{tiemposDePrueba()};
};

void TstRutaModem::initTestCase()
{
    m_bus = std::make_unique<test::BusPrivado>();
    QVERIFY(m_bus->ok());
}

// Each row pairs the first modem's raw state with the text textoEstado must give. The two -1 rows
// expect "Sin SIM" with motivo set to 2 or 3, and one of them also has sim set to "/".
void TstRutaModem::lista_data()
{
    QTest::addColumn<QJsonObject>("modem");
    QTest::addColumn<QString>("estado");
    auto m = [](int estado) {
        return test::modem(QStringLiteral("Huawei"), QStringLiteral("E3372"),
                           QStringLiteral("Orange"), 42, estado);
    };
    QTest::newRow("registrado") << m(8) << QStringLiteral("Listo");
    QTest::newRow("conectado") << m(11) << QStringLiteral("Listo");
    QTest::newRow("bloqueado") << m(2) << QStringLiteral("Bloqueado por PIN");
    QTest::newRow("buscando red") << m(7) << QStringLiteral("Sin cobertura");
    QTest::newRow("activado sin red") << m(6) << QStringLiteral("Sin cobertura");
    QJsonObject sinSim = m(-1);
    sinSim[QStringLiteral("motivo")] = 2;
    sinSim[QStringLiteral("sim")] = QStringLiteral("/");
    QTest::newRow("sin SIM") << sinSim << QStringLiteral("Sin SIM");
    QJsonObject errorSim = m(-1);
    errorSim[QStringLiteral("motivo")] = 3;
    QTest::newRow("SIM con error") << errorSim << QStringLiteral("Sin SIM");
}

// The second modem keeps the default state and gets an explicit id, so the order and per-field
// mapping of modems() can both be checked.
void TstRutaModem::lista()
{
    QFETCH(QJsonObject, modem);
    QFETCH(QString, estado);
    QJsonObject segundo = test::modem(QStringLiteral("Sierra"), QStringLiteral("EM7455"),
                                      QStringLiteral("Vodafone ES"), 100);
    segundo[QStringLiteral("id")] = QStringLiteral("sierra-1");
    // Scoped to this test row, so the next row sees a fresh service; listo() must hold before the
    // client asks for modems.
    ModemManagerSimulado mm({modem, segundo});
    QVERIFY(mm.listo());
    const QList<Modem> lista = m_cliente.modems();
    QCOMPARE(lista.size(), 2);
    QCOMPARE(lista[0].fabricante, QStringLiteral("Huawei"));
    QCOMPARE(lista[0].modelo, QStringLiteral("E3372"));
    QCOMPARE(lista[0].operador, QStringLiteral("Orange"));
    QCOMPARE(lista[0].senal, 42);
    QCOMPARE(textoEstado(lista[0].estado), estado);
    // True unless the modem's mensajeria field is set false, as in the "sin mensajería" row of
    // fallosAlAbrir.
    QVERIFY(lista[0].mensajeria);
    QCOMPARE(lista[1].identificador, QStringLiteral("sierra-1"));
    QCOMPARE(lista[1].operador, QStringLiteral("Vodafone ES"));
    QCOMPARE(lista[1].senal, 100);
    QCOMPARE(lista[1].estado, EstadoModem::Listo);
}

// The service log holds three entries, in order: create (modem path, prefixed number and unchanged
// text), send and delete. All three name the same SMS path.
void TstRutaModem::unMensaje()
{
    ModemManagerSimulado mm(unModemListo());
    QVERIFY(mm.listo());
    RutaModem ruta(m_cliente, usarModem());
    QSignalSpy estados(&ruta, &RutaModem::estado);
    QVERIFY(ruta.abrir().ok());
    QVERIFY(ruta.abierta());
    // As the user wrote it: characters outside GSM, quotes, a long text the modem splits.
    const QString texto = QStringLiteral("¿Qué tal, Núñez? \"5 €\" [ok] ") + QString(150, 'x');
    const RutaModem::Entrega e = ruta.entregar(QStringLiteral("600111222"), texto);
    // A successful delivery has an empty texto; the user-facing texts only come with failures.
    QCOMPARE(e.texto, QString());
    QVERIFY(e.ok());
    ruta.cerrar();

    const QList<QJsonObject> r = mm.registro();
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0][QStringLiteral("modem")].toString(),
             QStringLiteral("/org/freedesktop/ModemManager1/Modem/0"));
    QCOMPARE(r[0][QStringLiteral("number")].toString(), QStringLiteral("+34600111222"));
    QCOMPARE(r[0][QStringLiteral("text")].toString(), texto);
    // The path returned by the create step is what ties the send and delete entries to this one
    // message.
    const QString sms = r[0][QStringLiteral("crear")].toString();
    QCOMPARE(r[1][QStringLiteral("enviar")].toString(), sms);
    // Once sent, the message leaves the modem's storage.
    QCOMPARE(r[2][QStringLiteral("borrar")].toString(), sms);

    QStringList textos;
    // Each spy entry is the argument list of one estado emission, and its first argument is the
    // status text.
    for (const QList<QVariant> &s : estados)
        textos << s.at(0).toString();
    QCOMPARE(textos, QStringList({QStringLiteral("Conectando con el módem..."),
                                  QStringLiteral("Enviando por el módem..."),
                                  QStringLiteral("Mensaje entregado a la red")}));
}

// The outcome script is used in order, one entry per created message. "rechazado:" followed by a
// reason yields Rechazado with that reason after "El módem no ha enviado el mensaje: ". The
// Ajustes prefix "+351" replaces "+34", so "600000002" is sent as "+351600000002".
void TstRutaModem::loteConUnRechazo()
{
    ModemManagerSimulado mm(unModemListo(),
                            {QStringLiteral("enviado"),
                             QStringLiteral("rechazado:Número de destino no válido"),
                             QStringLiteral("enviado")});
    QVERIFY(mm.listo());
    RutaModem ruta(m_cliente, {true, QString(), QStringLiteral("+351")});
    QVERIFY(ruta.abrir().ok());
    const QStringList numeros{QStringLiteral("600000001"), QStringLiteral("600000002"),
                              QStringLiteral("600000003")};
    const QStringList textos{QStringLiteral("uno"), QStringLiteral("dos"),
                             QStringLiteral("tres\ttabulado")};
    QList<RutaModem::Entrega> entregas;
    for (int i = 0; i < 3; ++i)
        entregas << ruta.entregar(numeros[i], textos[i]);

    QVERIFY(entregas[0].ok());
    QCOMPARE(entregas[1].resultado, RutaModem::Resultado::Rechazado);
    QCOMPARE(entregas[1].texto,
             QStringLiteral("El módem no ha enviado el mensaje: Número de destino no válido"));
    // A refusal is of that message only: the route takes the next.
    QVERIFY(entregas[2].ok());
    QVERIFY(ruta.abierta());

    const QList<QJsonObject> creados = mm.creados();
    QCOMPARE(creados.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(creados[i][QStringLiteral("number")].toString(),
                 QStringLiteral("+351") + numeros[i]);
        QCOMPARE(creados[i][QStringLiteral("text")].toString(), textos[i]);
    }
    // The refused message is deleted from the modem too.
    QCOMPARE(mm.borrados().size(), 3);
}

void TstRutaModem::desapareceEnMitadDelLote_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("el módem se va") << QStringLiteral("desaparece");
    QTest::newRow("el servicio se acaba") << QStringLiteral("muere");
}

// Both scripted ways of losing the modem on the second message give Fallo with kDesaparecido and
// close the route.
void TstRutaModem::desapareceEnMitadDelLote()
{
    QFETCH(QString, como);
    ModemManagerSimulado mm(unModemListo(), {QStringLiteral("enviado"), como});
    QVERIFY(mm.listo());
    RutaModem ruta(m_cliente, usarModem());
    QVERIFY(ruta.abrir().ok());
    QVERIFY(ruta.entregar(QStringLiteral("600000001"), QStringLiteral("uno")).ok());
    const RutaModem::Entrega e = ruta.entregar(QStringLiteral("600000002"), QStringLiteral("dos"));
    QCOMPARE(e.resultado, RutaModem::Resultado::Fallo);
    QCOMPARE(e.texto, ClienteModem::kDesaparecido);
    // Nothing more goes through the route: the rest of a batch stays stored.
    QVERIFY(!ruta.abierta());
    const RutaModem::Entrega tercera =
        ruta.entregar(QStringLiteral("600000003"), QStringLiteral("tres"));
    QCOMPARE(tercera.resultado, RutaModem::Resultado::Fallo);
    // Only two were created: the third entregar fails without reaching the service.
    QCOMPARE(mm.creados().size(), 2);
}

void TstRutaModem::fallosAlAbrir_data()
{
    QTest::addColumn<bool>("servicio");
    QTest::addColumn<QJsonArray>("modems");
    QTest::addColumn<QString>("elegido");
    QTest::addColumn<QString>("texto");
    // A null key leaves the modem's fields as built and only changes the state. The default state
    // 8 is the one lista_data expects to read as "Listo".
    auto con = [](const char *clave, const QJsonValue &valor, int estado = 8) {
        QJsonObject m = test::modem(QStringLiteral("ZTE"), QStringLiteral("MF823"),
                                    QStringLiteral("Movistar"), 60, estado);
        if (clave)
            m[QLatin1String(clave)] = valor;
        return QJsonArray{m};
    };
    QTest::newRow("sin servicio") << false << QJsonArray() << QString()
                                  << QStringLiteral("No se encuentra el servicio de módems "
                                                    "(ModemManager)");
    QTest::newRow("sin módem") << true << QJsonArray() << QString() << ClienteModem::kSinModem;
    QTest::newRow("el elegido no está") << true << con("id", QStringLiteral("uno")) << "otro"
                                        << ClienteModem::kNoEncontrado;
    QTest::newRow("sin SIM") << true << con("sim", QStringLiteral("/"), -1) << QString()
                             << ClienteModem::kSinSim;
    QTest::newRow("bloqueado por PIN") << true << con(nullptr, {}, 2) << QString()
                                       << ClienteModem::kBloqueado;
    QTest::newRow("sin cobertura") << true << con(nullptr, {}, 7) << QString()
                                   << ClienteModem::kSinCobertura;
    QTest::newRow("sin mensajería") << true << con("mensajeria", false) << QString()
                                    << ClienteModem::kSinMensajeria;
}

// With servicio false no ModemManagerSimulado is on the bus, so abrir reports that the service
// cannot be found.
void TstRutaModem::fallosAlAbrir()
{
    QFETCH(bool, servicio);
    QFETCH(QJsonArray, modems);
    QFETCH(QString, elegido);
    QFETCH(QString, texto);
    std::unique_ptr<ModemManagerSimulado> mm;
    if (servicio) {
        mm = std::make_unique<ModemManagerSimulado>(modems);
        QVERIFY(mm->listo());
    }
    RutaModem ruta(m_cliente, usarModem(elegido));
    const RutaModem::Entrega e = ruta.abrir();
    QCOMPARE(e.texto, texto);
    QCOMPARE(e.resultado, RutaModem::Resultado::Fallo);
    QVERIFY(!ruta.abierta());
    // A failed open must not have created any message.
    if (mm)
        QCOMPARE(mm->creados().size(), 0);
}

void TstRutaModem::fallosAlEnviar_data()
{
    QTest::addColumn<QString>("como");
    QTest::addColumn<int>("resultado");
    QTest::addColumn<QString>("texto");
    QTest::newRow("rechazado con su motivo")
        << QStringLiteral("rechazado:Red no disponible") << int(RutaModem::Resultado::Rechazado)
        << QStringLiteral("El módem no ha enviado el mensaje: Red no disponible");
    QTest::newRow("vuelve a guardado") << QStringLiteral("vuelve")
                                       << int(RutaModem::Resultado::Rechazado)
                                       << ClienteModem::kNoEnviado;
    QTest::newRow("no contesta") << QStringLiteral("calla") << int(RutaModem::Resultado::Fallo)
                                 << ClienteModem::kSinRespuesta;
}

// On "vuelve" the result is Rechazado with kNoEnviado; on "calla" it is Fallo with kSinRespuesta
// once envioMs runs out.
void TstRutaModem::fallosAlEnviar()
{
    QFETCH(QString, como);
    QFETCH(int, resultado);
    QFETCH(QString, texto);
    ModemManagerSimulado mm(unModemListo(), {como});
    QVERIFY(mm.listo());
    RutaModem ruta(m_cliente, usarModem());
    QSignalSpy estados(&ruta, &RutaModem::estado);
    QVERIFY(ruta.abrir().ok());
    const RutaModem::Entrega e = ruta.entregar(QStringLiteral("600111222"), QStringLiteral("hola"));
    QCOMPARE(e.texto, texto);
    QCOMPARE(int(e.resultado), resultado);
    // A failed send emits no final status, so the last estado text is still kEnviando, unlike the
    // delivered text that ends unMensaje.
    QCOMPARE(estados.last().at(0).toString(), RutaModem::kEnviando);
    QCOMPARE(mm.creados().size(), 1);
}

void TstRutaModem::detener_data()
{
    QTest::addColumn<int>("crearMs");
    QTest::addColumn<bool>("alCrear"); // stopped while the message is created, else sent
    QTest::newRow("while the modem sends: it leaves the modem") << 0 << false;
    // With crearMs 1000 the service delays creating the message, so the stop lands while creation
    // is pending. With 0 the message is created at once and the stop lands while it is being sent.
    QTest::newRow("while ModemManager creates it: deleted once it is there") << 1000 << true;
}

// A modem that never says "sent": the stop ends the send at once, with nothing to tell, and
// the message does not stay in the modem.
void TstRutaModem::detener()
{
    // The stop callback runs only once its condition holds. detenida being true after entregar
    // returns shows that detener was handled while that call was still waiting.
    QFETCH(int, crearMs);
    QFETCH(bool, alCrear);
    ModemManagerSimulado mm(unModemListo(), {QStringLiteral("calla")}, crearMs);
    QVERIFY(mm.listo());
    // Only the stop can end the wait for the modem before this.
    ClienteModem::Tiempos t = tiemposDePrueba();
    t.envioMs = 60000;
    const ClienteModem cliente(t);
    RutaModem ruta(cliente, usarModem());
    QVERIFY(ruta.abrir().ok());
    bool detenida = false;
    test::whenTrue(
        &ruta, [&] { return alCrear ? !mm.creados().isEmpty() : !mm.enviados().isEmpty(); },
        [&] {
            detenida = true;
            ruta.detener();
        });
    const RutaModem::Entrega e = ruta.entregar(QStringLiteral("600111222"), QStringLiteral("hola"));
    QVERIFY(detenida);
    QCOMPARE(int(e.resultado), int(RutaModem::Resultado::Detenido));
    QCOMPARE(e.texto, QString());
    QVERIFY(!ruta.abierta());
    // Stopped during creation, the message is never sent; stopped during sending, exactly one send
    // was requested. Either way one message was created.
    QCOMPARE(mm.enviados().size(), alCrear ? 0 : 1);
    QCOMPARE(mm.creados().size(), 1);
    const QString sms = mm.creados().constFirst()[QStringLiteral("crear")].toString();
    // Retried, because the delete can finish after entregar has already returned, for instance
    // once a delayed creation completes.
    QTRY_COMPARE(mm.borrados(), QStringList{sms});

    // Stopped for good: nothing more reaches the modem.
    QCOMPARE(int(ruta.entregar(QStringLiteral("600111333"), QStringLiteral("otro")).resultado),
             int(RutaModem::Resultado::Detenido));
    // abrir also returns Detenido, so a stopped route cannot be reopened.
    QCOMPARE(int(ruta.abrir().resultado), int(RutaModem::Resultado::Detenido));
    QVERIFY(!ruta.abierta());
    QCOMPARE(mm.creados().size(), 1);
}

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TstRutaModem)
#include "tst_rutamodem.moc"
