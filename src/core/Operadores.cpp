/*
 * Maps the operator text chosen in the compose panel to a Clase. From that Clase it derives the
 * recipient label and hint, the gateway address, the length limit and the counter text, and it can
 * tell whether an address is such a gateway address.
 */
#include "core/Operadores.h"

namespace pulsara::operadores
{

QString mayusculas(const QString &texto)
{
    QString out = texto;
    // Only ASCII a to z are changed: "Compañia" becomes "COMPAñIA".
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

Clase clasificar(const QString &textoCompania)
{
    // The whole text must match after upper-casing: "movistar" gives MoviStar, but "Movistar "
    // with a trailing space gives Correo.
    const QString t = mayusculas(textoCompania);
    if (t == QLatin1String("MOVISTAR"))
        return Clase::MoviStar;
    if (t == QLatin1String("AIRTEL"))
        return Clase::Airtel;
    if (t == QLatin1String("AMENAPOLIS"))
        return Clase::AmenaPolis;
    return Clase::Correo;
}

bool esTelefono(Clase clase)
{
    return clase != Clase::Correo;
}

QString etiquetaDestinatario(Clase clase)
{
    return esTelefono(clase) ? kEtiquetaTelefono : kEtiquetaCorreo;
}

QString pistaDestinatario(Clase clase)
{
    return esTelefono(clase)
               ? QStringLiteral("|Numero de telefono a quien quiere enviar el mensaje")
               : QStringLiteral("|Correo electronico del destinatario");
}

QString direccion(Clase clase, const QString &destinatario)
{
    switch (clase) {
    case Clase::MoviStar:
        return destinatario + QLatin1Char('@') + QLatin1String(kDominioMoviStar);
    case Clase::Airtel:
        return QLatin1Char('a') + destinatario + QLatin1Char('@') + QLatin1String(kDominioAirtel);
    case Clase::AmenaPolis:
    case Clase::Correo:
        break;
    }
    return destinatario;
}

bool soloCifras(QStringView texto)
{
    if (texto.isEmpty())
        return false;
    for (const QChar c : texto)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool esPasarelaTelefono(const QString &direccion)
{
    const qsizetype arroba = direccion.indexOf(QLatin1Char('@'));
    // Exactly one "@" is required; an address with none or with two is rejected.
    if (arroba < 0 || direccion.indexOf(QLatin1Char('@'), arroba + 1) >= 0)
        return false;
    const QStringView local = QStringView(direccion).left(arroba);
    const QStringView dominio = QStringView(direccion).mid(arroba + 1);
    if (dominio.compare(QLatin1String(kDominioMoviStar), Qt::CaseInsensitive) == 0)
        return soloCifras(local);
    if (dominio.compare(QLatin1String(kDominioAirtel), Qt::CaseInsensitive) == 0)
        return local.size() > 1 &&
               (local.front() == QLatin1Char('a') || local.front() == QLatin1Char('A')) &&
               soloCifras(local.mid(1));
    return false;
}

QString unirLineas(const QStringList &lineas)
{
    return lineas.join(QString());
}

int contarCaracteres(const QStringList &lineas)
{
    int n = 0;
    for (const QString &l : lineas)
        n += int(l.size());
    return n;
}

int limite(Clase clase, const QString &correoRemitente)
{
    if (clase == Clase::AmenaPolis)
        return 140;
    // Example: a 10-character sender address leaves 160 - 14 = 146 characters.
    return 160 - (int(correoRemitente.size()) + 4);
}

QString textoContador(qint32 restantes)
{
    if (restantes > 0)
        return QStringLiteral("Faltan %1 caracteres").arg(restantes);
    if (restantes == 0)
        return QStringLiteral("Mensaje Completo");
    // Widening to qint64 before negating means even the lowest qint32 cannot overflow. For
    // example, -5 gives "Sobran 5 caracteres".
    return QStringLiteral("Sobran %1 caracteres").arg(-qint64(restantes));
}

} // namespace pulsara::operadores
