#pragma once

#include "core/Operadores.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// "programados.txt", beside the store: the messages to be sent at a time of the user's
// choosing. Text in Windows-1252, one message a line, ended by LF:
//
//   # Pulsara: mensajes programados
//   2026-12-14T18:00:00+01:00<TAB>movistar<TAB>600123456<TAB>Hola,\n¿a qué hora llegas?
//
// Four fields parted by a tab: the time (date, local time to the second and its offset from
// UTC, so a change of the clocks or of the time zone still sends at the moment chosen), the
// operator's class (movistar, airtel, amenapolis or correo), the recipient as typed and the
// text as the compose panel holds it. In the last two a backslash is written "\\", a line
// break "\n", a carriage return "\r", a tab "\t" and any other control character "\xHH";
// no other backslash may appear. Empty lines and lines starting with "#" say nothing. The
// lines keep the order of their times; two messages of the same second go in file order.
//
// Without the file nothing is scheduled, and nothing writes it until the user schedules a
// message; it is removed when the last one has gone. A damaged file is reported and left as
// it is: nothing is sent from it and nothing is written over it until the user mends it.
namespace pulsara::programados
{

inline const QString kFichero = QStringLiteral("programados.txt");
// Far more than a user schedules (thousands of full texts), and still a quick read.
inline constexpr qint64 kTamMaximo = 4 * 1024 * 1024;

struct Entrada {
    QDateTime hora; // with its offset from UTC
    operadores::Clase clase = operadores::Clase::Correo;
    QString destinatario;
    QString texto;

    bool operator==(const Entrada &o) const
    {
        return hora == o.hora && hora.offsetFromUtc() == o.hora.offsetFromUtc() &&
               clase == o.clase && destinatario == o.destinatario && texto == o.texto;
    }
    bool operator!=(const Entrada &o) const { return !(*this == o); }
};

struct Lectura {
    QList<Entrada> entradas;
    bool existe = false;
    // What is wrong with a damaged or unreadable file, naming the line; empty when sound.
    // With an error the list is empty: nothing of a damaged file is sent.
    QString error;
};

// The class's word in the file, and back.
QString nombreClase(operadores::Clase clase);
std::optional<operadores::Clase> claseDeNombre(QStringView nombre);
// A field's escapes, and back; nullopt for a field with a wrong escape or a bare control.
QString escapar(const QString &texto);
std::optional<QString> desescapar(QStringView campo);
// The time as the file writes it, and back; an invalid QDateTime for a wrong one.
QString textoHora(const QDateTime &hora);
QDateTime horaDeTexto(QStringView texto);

// Reads the file's bytes; `existe` is left to the caller.
Lectura analizar(const QByteArray &bytes);
// The file's content: the heading and one line per entry, in the given order.
QByteArray componer(const QList<Entrada> &entradas);

// Reads the file; a missing file is an empty list, never an error. Anything under the name
// that is not a readable regular file of at most kTamMaximo is a damaged file.
Lectura leer(const QString &ruta);
// Writes the whole list in one step and waits until it is on the disk, its name in the
// folder included; an empty list removes the file. Throws pulsara::Error with a text when it
// cannot, leaving the old file whole.
void grabar(const QString &ruta, const QList<Entrada> &entradas);

// Changes to the file as it is now on disk, each written as grabar does. A damaged file is
// not touched: its error is thrown.
// Puts the entry after every one of the same time or earlier.
void anadir(const QString &ruta, const Entrada &entrada);
// Takes out the first entry equal to this one; false when there is none (gone meanwhile).
bool quitar(const QString &ruta, const Entrada &entrada);
// Moves the first entry equal to this one to another time; false when there is none.
bool cambiarHora(const QString &ruta, const Entrada &entrada, const QDateTime &hora);

// The list ordered by time, entries of the same second in their order.
QList<Entrada> ordenadas(QList<Entrada> entradas);

} // namespace pulsara::programados
