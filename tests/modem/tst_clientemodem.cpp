/*
 * Tests ClienteModem against a simulated ModemManager on a private system bus. The first of two
 * modems carries one property with a wrong D-Bus signature, or with an oversized or multi-line
 * value. Each row checks the six fields read from that modem, expecting only the affected field to
 * change, and checks that the second modem is still read whole. A second group feeds D-Bus error
 * replies to lectura_modem::motivo and checks that the reason comes out as one short line.
 */
#include "ModemSimulado.h"

#include "modem/ClienteModem.h"
#include "modem/LecturaModem.h"
#include "platform/ShownText.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QTest>
#include <memory>

using namespace pulsara;
using test::ModemManagerSimulado;

// What the modem's client reads of ModemManager when a value comes in another type or shape
// than its API gives: that value reads as unknown and the rest of the modem as it is.
class TstClienteModem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void formaEquivocada_data();
    void formaEquivocada();
    void motivoEnUnaLinea_data();
    void motivoEnUnaLinea();

private:
    // Created once in initTestCase, before any ClienteModem opens the system bus, and kept for
    // every row.
    std::unique_ptr<test::BusPrivado> m_bus;
};

void TstClienteModem::initTestCase()
{
    // This must come first, because it sets the bus address that both the python service and
    // ClienteModem use.
    m_bus = std::make_unique<test::BusPrivado>();
    QVERIFY(m_bus->ok());
}

void TstClienteModem::formaEquivocada_data()
{
    QTest::addColumn<QString>("propiedad");
    QTest::addColumn<QString>("firma");
    QTest::addColumn<QJsonValue>("valor");
    // The modem as read: manufacturer, model, operator, signal, state, identifier.
    QTest::addColumn<QStringList>("leido");

    // These are the six fields as a sound modem reads. con copies them with one field replaced,
    // using index 0 for the manufacturer through index 5 for the identifier.
    const QStringList sano{"Huawei", "E3372", "Orange", "42", "Listo", "huawei-1"};
    auto con = [&sano](int campo, const QString &valor) {
        QStringList l = sano;
        l[campo] = valor;
        return l;
    };
    const QJsonArray cinco{5};
    // Across these rows only the (ub) shape yields a signal value; every other shape reads as
    // signal 0.
    QTest::newRow("calidad (u)") << "SignalQuality"
                                 << "(u)" << QJsonValue(cinco) << con(3, "0");
    QTest::newRow("calidad (aub)") << "SignalQuality"
                                   << "(aub)" << QJsonValue(QJsonArray{cinco, true}) << con(3, "0");
    QTest::newRow("calidad (bu)") << "SignalQuality"
                                  << "(bu)" << QJsonValue(QJsonArray{true, 5}) << con(3, "0");
    QTest::newRow("calidad (ubs)")
        << "SignalQuality"
        << "(ubs)" << QJsonValue(QJsonArray{5, true, "x"}) << con(3, "0");
    QTest::newRow("calidad u") << "SignalQuality"
                               << "u" << QJsonValue(5) << con(3, "0");
    QTest::newRow("calidad a{sv} vacío") << "SignalQuality"
                                         << "a{sv}" << QJsonValue(QJsonObject()) << con(3, "0");
    // A quality of 250 is capped, so the signal reads 100.
    QTest::newRow("calidad (ub) alta")
        << "SignalQuality"
        << "(ub)" << QJsonValue(QJsonArray{250, true}) << con(3, "100");
    // A text property sent in any non-string type reads as empty.
    QTest::newRow("fabricante u") << "Manufacturer"
                                  << "u" << QJsonValue(7) << con(0, "");
    QTest::newRow("fabricante as") << "Manufacturer"
                                   << "as" << QJsonValue(QJsonArray{"Huawei"}) << con(0, "");
    QTest::newRow("modelo (s)") << "Model"
                                << "(s)" << QJsonValue(QJsonArray{"E3372"}) << con(1, "");
    QTest::newRow("modelo o") << "Model"
                              << "o" << QJsonValue("/E3372") << con(1, "");
    QTest::newRow("operador ay") << "OperatorName"
                                 << "ay" << QJsonValue(QJsonArray{79, 114}) << con(2, "");
    // A State of the wrong type reads as "Sin cobertura", not as "Listo", which the same number
    // gives in the right type.
    QTest::newRow("estado u") << "State"
                              << "u" << QJsonValue(8) << con(4, "Sin cobertura");
    QTest::newRow("estado s") << "State"
                              << "s" << QJsonValue("8") << con(4, "Sin cobertura");
    // A SIM path given as text is no path: the SIM is not known to be missing.
    QTest::newRow("SIM s") << "Sim"
                           << "s" << QJsonValue("/") << sano;
    // Only an object path of "/" means no SIM, and it changes the shown state to "Sin SIM".
    QTest::newRow("SIM o sin SIM") << "Sim"
                                   << "o" << QJsonValue("/") << con(4, "Sin SIM");
    QTest::newRow("identificador u") << "DeviceIdentifier"
                                     << "u" << QJsonValue(1) << con(5, "");
    // An identifier containing a newline is dropped whole rather than shortened.
    QTest::newRow("identificador con salto") << "DeviceIdentifier"
                                             << "s" << QJsonValue("huawei\n1") << con(5, "");

    // A name of ten megabytes is shown as one short line.
    const QJsonObject enorme{{"repetido", "x"}, {"veces", 10 * 1024 * 1024}};
    // Shown text is cut to kShownLineChars characters followed by an ellipsis.
    const QString corto = QString(kShownLineChars, 'x') + QChar(0x2026);
    QTest::newRow("fabricante de 10 MB") << "Manufacturer"
                                         << "s" << QJsonValue(enorme) << con(0, corto);
    QTest::newRow("operador de 10 MB") << "OperatorName"
                                       << "s" << QJsonValue(enorme) << con(2, corto);
    // Unlike the names, an oversized identifier is emptied instead of shortened.
    QTest::newRow("identificador de 10 MB") << "DeviceIdentifier"
                                            << "s" << QJsonValue(enorme) << con(5, "");
    // Only the first line is kept, and an ellipsis marks the cut.
    QTest::newRow("modelo en dos líneas")
        << "Model"
        << "s" << QJsonValue("E3372\nh-153") << con(1, QStringLiteral("E3372…"));
}

void TstClienteModem::formaEquivocada()
{
    QFETCH(QString, propiedad);
    QFETCH(QString, firma);
    QFETCH(QJsonValue, valor);
    QFETCH(QStringList, leido);

    QJsonObject modem = test::modem("Huawei", "E3372", "Orange", 42);
    modem["id"] = "huawei-1";
    // The odd property is given in "propiedades" as a pair of signature and value for the modem
    // built above.
    modem["propiedades"] = QJsonObject{{propiedad, QJsonArray{firma, valor}}};
    // A second modem, sound, after the odd one: the list goes on past it.
    QJsonObject segundo = test::modem("Sierra", "EM7455", "Vodafone ES", 100);
    segundo["id"] = "sierra-1";
    ModemManagerSimulado mm({modem, segundo});
    QVERIFY(mm.listo());

    ClienteModem cliente;
    const QList<Modem> lista = cliente.modems();
    // Both modems are listed, so the bad value did not make the client skip the modem or stop
    // reading.
    QCOMPARE(lista.size(), 2);
    const Modem &m = lista[0];
    QCOMPARE((QStringList{m.fabricante, m.modelo, m.operador, QString::number(m.senal),
                          textoEstado(m.estado), m.identificador}),
             leido);
    QCOMPARE(lista[1].fabricante, QStringLiteral("Sierra"));
    QCOMPARE(lista[1].identificador, QStringLiteral("sierra-1"));
    QCOMPARE(lista[1].senal, 100);
}

void TstClienteModem::motivoEnUnaLinea_data()
{
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<QString>("motivo");
    // The reason is the error message when there is one, and otherwise the D-Bus error name.
    // Either is cut to its first line, and a long line is cut to kShownLineChars characters plus
    // an ellipsis.
    QTest::newRow("corto") << "Número no válido"
                           << "Número no válido";
    QTest::newRow("sin mensaje, el nombre")
        << ""
        << "org.freedesktop.ModemManager1.Error.MessageError.NetworkFailure";
    QTest::newRow("varias líneas") << "Red ocupada\nreintentar\n"
                                   << "Red ocupada…";
    QTest::newRow("20 MB") << QString(20 * 1024 * 1024, 'r')
                           << QString(kShownLineChars, 'r') + QChar(0x2026);
}

void TstClienteModem::motivoEnUnaLinea()
{
    QFETCH(QString, mensaje);
    QFETCH(QString, motivo);
    const QDBusMessage error = QDBusMessage::createError(
        QStringLiteral("org.freedesktop.ModemManager1.Error.MessageError.NetworkFailure"), mensaje);
    QCOMPARE(lectura_modem::motivo(error), motivo);
}

QTEST_GUILESS_MAIN(TstClienteModem)
#include "tst_clientemodem.moc"
