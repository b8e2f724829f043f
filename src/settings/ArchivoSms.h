#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The settings file "sms.ini": seven lines of Windows-1252 text, each ended by CR LF. The
// four mail account texts, the operator box's text, "Verdadero" or "Falso" for the Airtel
// warning already seen, and the main window's colour as a signed decimal number.
namespace pulsara::archivo_sms
{

inline const QString kFichero = QStringLiteral("sms.ini");
inline const QString kVerdadero = QStringLiteral("Verdadero");
inline const QString kFalso = QStringLiteral("Falso");
// The main window's design colour, C0DCC0: kept when the file has no seventh line.
constexpr qint32 kColorInicial = 12639424;

struct Ajustes {
    QString servidor;
    QString usuario;
    QString nombre_remitente;
    QString correo_remitente;
    QString compania; // the operator box's text, as shown
    // Written as "Verdadero" or "Falso"; on reading, true only for exactly "Verdadero".
    bool aviso_visto = false;
    // On reading, absent when the file ends before the seventh line; written as the design
    // colour when absent.
    std::optional<qint32> color;
};

// What reading found, in the shape every settings file's reader gives it. Reading stops at a
// seventh line that is not a whole number: the settings before it are delivered all the same,
// with the error that stopped it.
struct Lectura {
    Ajustes ajustes;
    bool existe = false; // a file is there (a link to nothing is none)
    bool leido = false;  // its content was read: ajustes hold what it says, up to the error
    // For the standard error box: the run-time I/O error's text with the file's path on a
    // second line, the conversion error's text, or the file over its size; empty when sound.
    QString error;
};

// The largest file read: seven lines of a few words each take well under a kilobyte.
constexpr qint64 kTamMaximo = 1024 * 1024;

// A line ends at a CR, and an LF right after it belongs to the line break; an LF alone is
// part of the text. Lines missing at the end read as empty; the seventh is read only when
// bytes remain after the sixth. Anything after the seventh line is ignored.
Lectura analizar(const QByteArray &bytes);
// The file's content: seven lines, each followed by CR LF, the texts exactly as held.
QByteArray componer(const Ajustes &ajustes);

// Reads the file at the path; nothing (not existe) when there is no file, or a link to
// nothing. A file that cannot be opened or read, a folder or a link loop in its place, is the
// run-time I/O error, and nothing is read. Of a file over kTamMaximo only the lines that end
// within its first kTamMaximo bytes are read, and it is reported as damaged; nothing is
// changed on the disk. Throws nothing.
Lectura leer(const QString &ruta);
// Writes the file at the path in one step: a failure anywhere throws IoError and leaves
// the old file as it was. A file the user has made read-only is refused, and so is a
// setting holding a CR, which would end its line early (pulsara::Error, nothing written).
void grabar(const QString &ruta, const Ajustes &ajustes);

} // namespace pulsara::archivo_sms
