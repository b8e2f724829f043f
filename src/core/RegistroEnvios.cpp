/*
 * Builds one log entry from a message and a time, using the locale's own date and time order with
 * a four-digit year and no time zone. The entry is encoded in Windows-1252 and appended to the log
 * file.
 */
#include "core/RegistroEnvios.h"

#include "platform/Cp1252.h"
#include "platform/Files.h"

#include <QRegularExpression>

namespace pulsara::registro
{

QString formatoHora(const QLocale &locale)
{
    QString formato = locale.timeFormat(QLocale::LongFormat);
    // Drop the time zone ("t", "tttt", ...), with the brackets or spaces around it.
    static const QRegularExpression zona(QStringLiteral("\\s*\\(?\\s*t+\\s*\\)?"));
    formato.remove(zona);
    return formato.trimmed();
}

QString formatoFecha(const QLocale &locale)
{
    QString formato = locale.dateFormat(QLocale::ShortFormat);
    // Any year written with other than four digits ("yy") becomes "yyyy".
    static const QRegularExpression anio(QStringLiteral("y+"));
    // Each run of y's is replaced whole: "dd/MM/yy" becomes "dd/MM/yyyy", and "yyyy" stays as it
    // is.
    formato.replace(anio, QStringLiteral("yyyy"));
    return formato;
}

QByteArray entrada(const TMensaje &mensaje, const QDateTime &cuando, const QLocale &locale)
{
    const QString fecha = locale.toString(cuando.date(), formatoFecha(locale));
    const QString hora = locale.toString(cuando.time(), formatoHora(locale));
    const QString texto = QStringLiteral("El dia ") + fecha + QStringLiteral(" a las ") + hora +
                          QStringLiteral(" envio el siguiente mensaje a ") + mensaje.destinatario +
                          QStringLiteral(":\r\n") + mensaje.mensaje + QStringLiteral("\r\n\r\n");
    return cp1252::encode(texto);
}

void grabar(const QString &ruta, const TMensaje &mensaje, const QDateTime &cuando)
{
    appendToFile(ruta, entrada(mensaje, cuando));
}

} // namespace pulsara::registro
