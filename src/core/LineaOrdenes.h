#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// The command line: --help, --version, the option that keeps the program's files in the
// user's data folder instead of the current folder, and the one that starts the program
// hidden in the tray (as the desktop's autostart does).
namespace pulsara::ordenes
{

inline constexpr char kOpcionCarpetaUsuario[] = "carpeta-usuario";
inline constexpr char kOpcionEnBandeja[] = "en-bandeja";

// What the command line asks for.
struct Peticion {
    // End now, with this exit status, after writing the texts below.
    bool terminar = false;
    int estado = 0;
    QString salida; // for standard output
    QString error;  // for standard error, one line
    // Keep the files in the user's data folder.
    bool carpetaUsuario = false;
    // Start with the window hidden and only the tray icon shown.
    bool enBandeja = false;
    // A window platform named on the command line ("-platform NAME"), if any.
    QString plataforma;
};

// Reads the arguments (the program's name first). Needs a QCoreApplication.
Peticion leer(const QStringList &argumentos);

// Whether the window platform Qt will pick has a screen to show windows on: an X or
// Wayland display for those platforms; the others (offscreen, vnc...) bring their own.
bool hayPantalla(const QString &plataformaPedida, const QProcessEnvironment &entorno);

// The user's data folder: "pulsara" in the XDG data folder (~/.local/share/pulsara).
QString carpetaUsuario();
// Creates the user's data folder when missing and makes it the current folder. Returns
// an error text, or an empty text when all went well.
QString entrarEnCarpetaUsuario();

// The program's first step, before any window: reads the command line, checks that a
// screen is there and picks the data folder. Returns the exit status when the program must
// end here. Otherwise what the command line asks of the windows is left in `peticion`.
std::optional<int> atender(int argc, char *argv[], Peticion *peticion = nullptr);

} // namespace pulsara::ordenes
