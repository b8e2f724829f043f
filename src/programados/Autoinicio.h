#pragma once

#include <QByteArray>
#include <QString>

// "Iniciar Pulsara al entrar en el escritorio": an XDG autostart entry,
// autostart/pulsara.desktop in the user's configuration folder ($XDG_CONFIG_HOME, or
// ~/.config), which starts Pulsara hidden in the tray on the data folder in use, so the
// scheduled messages go even when the user does not open it. Off until the user ticks it;
// removed when the box is cleared.
namespace pulsara::autoinicio
{

inline const QString kFichero = QStringLiteral("pulsara.desktop");

// The autostart folder of the user's configuration folder.
QString carpeta();

// The entry's content: the program at its path, hidden in the tray, on the data folder
// (the user's data folder through --carpeta-usuario when it is that one, any other as the
// folder it starts in). Paths of any characters are written in the entry's quoting.
QByteArray componer(const QString &programa, const QString &carpetaDatos);
// An argument of the entry's Exec key, quoted when it must be; and a value of the entry's
// string keys.
QString argumentoExec(const QString &argumento);
QString valorTexto(const QString &valor);

// Whether the entry is there.
bool activo(const QString &carpetaAutoinicio = carpeta());
// Writes the entry, making the folder when missing. Throws pulsara::Error with a text.
void activar(const QString &programa, const QString &carpetaDatos,
             const QString &carpetaAutoinicio = carpeta());
// Removes the entry; nothing when it is not there. Throws pulsara::Error with a text.
void desactivar(const QString &carpetaAutoinicio = carpeta());

} // namespace pulsara::autoinicio
