#pragma once

#include <QString>

class QUrl;

// What the program hands to the desktop: files to open with the program the desktop
// associates with their type, and addresses such as a mail link.
namespace pulsara
{

// Asks the desktop to open a file or an address and returns at once: no answer is waited
// for. False when the desktop has no program for it; the caller carries on either way.
bool abrir_fichero(const QUrl &direccion);

// The readme the "Leame" command opens: "leeme.txt" in the data folder when there is
// one, otherwise the copy installed with the program, otherwise none (an empty text).
QString elegirLeeme(const QString &carpetaDatos, const QString &carpetaInstalada);
// Where the installed readme lies, found from the executable's own place.
QString carpetaDocumentacion();

} // namespace pulsara
