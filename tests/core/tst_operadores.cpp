/*
 * Checks the operator helpers: how typed operator names map to a Clase, how a recipient becomes a
 * send address for each Clase, which addresses are recognised as phone gateways, the character
 * limit left once a sender address is counted, and the counter text shown to the user. Every test
 * is table-driven, with the Clase stored as an int in each row and converted back when the
 * function is called.
 */
#include "core/Operadores.h"

#include <QTest>

using namespace pulsara;
using operadores::Clase;

// No application object is created, because these functions need none.
class TstOperadores : public QObject
{
    Q_OBJECT
private slots:
    void clasificar_data();
    void clasificar();
    void direccion_data();
    void direccion();
    void esPasarelaTelefono_data();
    void esPasarelaTelefono();
    void limite_data();
    void limite();
    void textoContador_data();
    void textoContador();
};

void TstOperadores::clasificar_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("clase");
    // Operator names match whole and ignoring the case of a to z; anything that does not match
    // becomes Correo.
    QTest::newRow("MoviStar as listed") << "MoviStar" << int(Clase::MoviStar);
    QTest::newRow("movistar typed in lower case") << "movistar" << int(Clase::MoviStar);
    QTest::newRow("AirTel in mixed case") << "AirTel" << int(Clase::Airtel);
    QTest::newRow("AMENAPOLIS in capitals") << "AMENAPOLIS" << int(Clase::AmenaPolis);
    // The no-operator choice and the prompt are not operator names, so they fall back to plain
    // mail like any unknown text.
    QTest::newRow("Sin Compañia is plain mail") << "Sin Compañia" << int(Clase::Correo);
    QTest::newRow("the prompt is plain mail") << "Elige Compañia..." << int(Clase::Correo);
    QTest::newRow("an empty text is plain mail") << "" << int(Clase::Correo);
    QTest::newRow("an unknown operator is plain mail") << "Vodafone" << int(Clase::Correo);
    QTest::newRow("compared whole: a trailing space") << "Airtel " << int(Clase::Correo);
    QTest::newRow("compared whole: a prefix") << "Movi" << int(Clase::Correo);
    // Only a to z change case: an accented capital is not its lower-case letter.
    QTest::newRow("accented letters are left alone") << "AIRTÉL" << int(Clase::Correo);
}

void TstOperadores::clasificar()
{
    QFETCH(QString, texto);
    QFETCH(int, clase);
    QCOMPARE(int(operadores::clasificar(texto)), clase);
}

void TstOperadores::direccion_data()
{
    QTest::addColumn<int>("clase");
    QTest::addColumn<QString>("destinatario");
    QTest::addColumn<QString>("esperada");
    // MoviStar appends "@correo.movistar.net" to the number, Airtel puts "a" before it and appends
    // "@airtelmail.es", and AmenaPolis and Correo return the input unchanged.
    QTest::newRow("MoviStar: number, at sign, gateway") << int(Clase::MoviStar) << "600123456"
                                                        << "600123456@correo.movistar.net";
    QTest::newRow("Airtel: the letter a before the number") << int(Clase::Airtel) << "607123456"
                                                            << "a607123456@airtelmail.es";
    QTest::newRow("AmenaPolis: the number as typed") << int(Clase::AmenaPolis) << "650123456"
                                                     << "650123456";
    // The surrounding spaces are kept: no trimming is done.
    QTest::newRow("plain mail: the text as typed") << int(Clase::Correo) << " ana@example.org "
                                                   << " ana@example.org ";
}

void TstOperadores::direccion()
{
    QFETCH(int, clase);
    QFETCH(QString, destinatario);
    QFETCH(QString, esperada);
    QCOMPARE(operadores::direccion(Clase(clase), destinatario), esperada);
}

// What the store's batch sends through a modem: the addresses made for a phone number.
void TstOperadores::esPasarelaTelefono_data()
{
    QTest::addColumn<QString>("direccion");
    QTest::addColumn<bool>("telefono");
    // Only a gateway domain matched whole and in any case, after a local part that is all digits
    // (MoviStar) or "a"/"A" followed by digits (Airtel), is a phone gateway.
    QTest::newRow("MoviStar's gateway address") << "600123456@correo.movistar.net" << true;
    QTest::newRow("Airtel's gateway address") << "a607123456@airtelmail.es" << true;
    QTest::newRow("the domain in another case") << "600123456@Correo.MoviStar.NET" << true;
    QTest::newRow("Airtel's letter in capitals") << "A607123456@AIRTELMAIL.ES" << true;
    QTest::newRow("a person's mail") << "ana@example.org" << false;
    // Letters in place of the number do not make it a phone address.
    QTest::newRow("a name at MoviStar's gateway") << "ana@correo.movistar.net" << false;
    QTest::newRow("Airtel without its letter") << "607123456@airtelmail.es" << false;
    // The Airtel letter needs digits after it.
    QTest::newRow("the letter alone at Airtel") << "a@airtelmail.es" << false;
    QTest::newRow("MoviStar's form at Airtel's domain") << "a60712x456@airtelmail.es" << false;
    QTest::newRow("a space in the number") << "600 123456@correo.movistar.net" << false;
    // The domain must end the address; a longer domain with the gateway in front of it does not
    // count.
    QTest::newRow("the gateway as a subdomain")
        << "600123456@correo.movistar.net.example.org" << false;
    // A second at sign puts an extra "@" in the local part, so it is not all digits.
    QTest::newRow("two at signs") << "600123456@x@correo.movistar.net" << false;
    QTest::newRow("a bare number") << "650123456" << false;
    QTest::newRow("empty") << "" << false;
}

void TstOperadores::esPasarelaTelefono()
{
    QFETCH(QString, direccion);
    QFETCH(bool, telefono);
    QCOMPARE(operadores::esPasarelaTelefono(direccion), telefono);
}

void TstOperadores::limite_data()
{
    QTest::addColumn<int>("clase");
    QTest::addColumn<int>("remitente");
    QTest::addColumn<int>("limite");
    // Every Clase except AmenaPolis allows 156 minus the sender's length: 156 - 0 = 156, 156 - 20
    // = 136; AmenaPolis stays at 140.
    QTest::newRow("no sender address") << int(Clase::MoviStar) << 0 << 156;
    QTest::newRow("a 20-character sender") << int(Clase::Correo) << 20 << 136;
    QTest::newRow("AmenaPolis ignores the sender") << int(Clase::AmenaPolis) << 20 << 140;
    QTest::newRow("a 156-character sender leaves nothing") << int(Clase::Airtel) << 156 << 0;
    // No clamping at zero: 156 - 170 = -14.
    QTest::newRow("a longer sender goes negative") << int(Clase::Airtel) << 170 << -14;
}

void TstOperadores::limite()
{
    QFETCH(int, clase);
    QFETCH(int, remitente);
    QFETCH(int, limite);
    // The sender is a run of that many 'x' characters.
    QCOMPARE(operadores::limite(Clase(clase), QString(remitente, QLatin1Char('x'))), limite);
}

void TstOperadores::textoContador_data()
{
    QTest::addColumn<int>("restantes");
    QTest::addColumn<QString>("texto");
    // Above zero: "Faltan n caracteres", with the plural even for 1.
    QTest::newRow("room left") << 140 << "Faltan 140 caracteres";
    QTest::newRow("one left") << 1 << "Faltan 1 caracteres";
    // Exactly zero has its own text rather than a count.
    QTest::newRow("exactly full") << 0 << "Mensaje Completo";
    // Below zero: "Sobran" with the magnitude, -3 giving 3.
    QTest::newRow("too long") << -3 << "Sobran 3 caracteres";
    // INT32_MIN must print as 2147483648, a value that does not fit in an int, not as a negative
    // or wrapped number.
    QTest::newRow("the most negative count") << int(INT32_MIN) << "Sobran 2147483648 caracteres";
}

void TstOperadores::textoContador()
{
    QFETCH(int, restantes);
    QFETCH(QString, texto);
    QCOMPARE(operadores::textoContador(restantes), texto);
}

// No application object is created, because these functions need none.
QTEST_APPLESS_MAIN(TstOperadores)
#include "tst_operadores.moc"
