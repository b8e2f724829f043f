#pragma once

#include <QString>
#include <QStringList>

// What follows from the operator chosen in the compose panel: the kind of recipient,
// the address a mail goes to, and how long a message may be.
namespace pulsara::operadores
{

inline const QString kSinCompania = QStringLiteral("Sin Compañia");
inline const QString kIndicacion = QStringLiteral("Elige Compañia...");

// Mail domains of the operators' e-mail-to-SMS gateways.
inline constexpr char kDominioMoviStar[] = "correo.movistar.net";
inline constexpr char kDominioAirtel[] = "airtelmail.es";

enum class Clase { MoviStar, Airtel, AmenaPolis, Correo };

// The text with a to z made upper-case and nothing else changed.
QString mayusculas(const QString &texto);
// Classifies an operator text: upper-cased, compared whole.
Clase clasificar(const QString &textoCompania);
bool esTelefono(Clase clase);

QString etiquetaDestinatario(Clase clase); // "Numero de telefono" / "Dirección Correo"
QString pistaDestinatario(Clase clase);    // the stored hint, with its bar

// The address a message goes to: the gateway address for MoviStar and Airtel, the text
// as typed for the rest. Not yet cut to capacity.
QString direccion(Clase clase, const QString &destinatario);
// The text is one or more of the digits 0 to 9 and nothing else.
bool soloCifras(QStringView texto);
// The address is one direccion() makes for a MoviStar or Airtel number: the number (an "a"
// before it for Airtel) at the operator's gateway, the domain in any case. An address typed
// for "Sin Compañia" is one only when it is exactly such a gateway address.
bool esPasarelaTelefono(const QString &direccion);
// The message text: the lines joined with nothing between them.
QString unirLineas(const QStringList &lineas);
// Characters of the lines, line breaks not counted.
int contarCaracteres(const QStringList &lineas);
// The message limit for the operator and the sender's address.
int limite(Clase clase, const QString &correoRemitente);
// The counter text for the characters still free.
QString textoContador(qint32 restantes);

inline const QString kEtiquetaTelefono = QStringLiteral("Numero de telefono");
inline const QString kEtiquetaCorreo = QStringLiteral("Dirección Correo");

} // namespace pulsara::operadores
