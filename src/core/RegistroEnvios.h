#pragma once

#include "core/Mensaje.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

// The send log "mensajes.log": three lines for every message the mail server accepted,
// appended, in Windows-1252 with CR LF line ends.
namespace pulsara::registro
{

inline const QString kFichero = QStringLiteral("mensajes.log");

// The date format of the locale's short date, its order and separators, with a four-digit
// year.
QString formatoFecha(const QLocale &locale);
// The time format of the locale's long time without its time zone.
QString formatoHora(const QLocale &locale);
// One entry: "El dia <date> a las <time> envio el siguiente mensaje a <address>:", the
// text, an empty line. The date and time are written in the program's default locale
// unless another is given.
QByteArray entrada(const TMensaje &mensaje, const QDateTime &cuando,
                   const QLocale &locale = QLocale());
// Appends an entry to the log at the given path; an I/O error reaches the caller.
void grabar(const QString &ruta, const TMensaje &mensaje, const QDateTime &cuando);

} // namespace pulsara::registro
