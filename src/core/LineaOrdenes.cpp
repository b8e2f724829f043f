/*
 * Reads the command line before any window exists. Help, version and errors are written to
 * standard output or standard error, with an exit status. atender skips all of this for a plain
 * start with a screen. Otherwise it parses with leer into a Peticion, checks with hayPantalla that
 * the chosen platform has a display, and optionally makes the user's data folder current.
 */
#include "core/LineaOrdenes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

#include <cstdio>

namespace pulsara::ordenes
{

namespace
{

// Options the window library reads itself; they are accepted here and left to it.
struct OpcionQt {
    const char *nombre;
    bool conValor;
};
// Registered as hidden options so the parser does not reject them; the window library still reads
// them from argv later.
constexpr OpcionQt kOpcionesQt[] = {
    {"platform", true},      {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},
    {"display", true},       {"style", true},
    {"stylesheet", true},    {"qwindowgeometry", true},
    {"geometry", true},      {"qwindowtitle", true},
    {"title", true},         {"qwindowicon", true},
    {"session", true},       {"name", true},
    {"reverse", false},      {"widgetcount", false},
    {"nograb", false},       {"dograb", false},
    {"sync", false},
};

// Encodes the text in the local 8-bit encoding and flushes at once, so it is out before the exit
// status is returned. An empty text writes nothing.
void escribir(std::FILE *destino, const QString &texto)
{
    if (texto.isEmpty())
        return;
    const QByteArray bytes = texto.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), destino);
    std::fflush(destino);
}

} // namespace

Peticion leer(const QStringList &argumentos)
{
    QCommandLineParser lector;
    // Qt's own options are written with one dash ("-platform offscreen").
    lector.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    lector.setApplicationDescription(
        QStringLiteral("Pulsara envía mensajes cortos a teléfonos móviles por correo "
                       "electrónico, por la pasarela web de su compañía, por un módem móvil, "
                       "por el teléfono enlazado con KDE Connect o por un servidor de SMS "
                       "(Kannel), ahora o más tarde.\n"
                       "Sin opciones guarda sus ficheros en la carpeta actual: sms.ini, "
                       "servidor.ini, modem.ini, servidorsms.ini, nombres.txt, almacen.txt, "
                       "enviando.txt (solo mientras se envía el almacén), programados.txt y "
                       "mensajes.log."));
    const QCommandLineOption ayuda({QStringLiteral("h"), QStringLiteral("help")},
                                   QStringLiteral("Muestra esta ayuda y termina."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Muestra la versión y termina."));
    // The help text shows the actual folder path, with native separators.
    const QCommandLineOption carpeta(
        QString::fromLatin1(kOpcionCarpetaUsuario),
        QStringLiteral("Guarda los ficheros en la carpeta de datos del usuario (%1), que "
                       "se crea si falta.")
            .arg(QDir::toNativeSeparators(carpetaUsuario())));
    const QCommandLineOption bandeja(
        QString::fromLatin1(kOpcionEnBandeja),
        QStringLiteral("Empieza con la ventana oculta y solo el icono en el área de "
                       "notificación, para enviar los mensajes programados a su hora."));
    lector.addOption(ayuda);
    lector.addOption(version);
    lector.addOption(carpeta);
    lector.addOption(bandeja);
    for (const OpcionQt &o : kOpcionesQt) {
        QCommandLineOption opcion(QString::fromLatin1(o.nombre));
        // Options marked with a value consume it, so in "-platform offscreen" the word "offscreen"
        // is not left behind as a positional argument.
        if (o.conValor)
            opcion.setValueName(QStringLiteral("valor"));
        opcion.setFlags(QCommandLineOption::HiddenFromHelp);
        lector.addOption(opcion);
    }

    Peticion p;
    const QString programa =
        argumentos.isEmpty() ? QStringLiteral("pulsara") : QFileInfo(argumentos.first()).fileName();
    // Errors are checked before help and version, so "--help --x" ends with status 2. An unknown
    // option gets the parser's error text followed by a hint to use --help.
    if (!lector.parse(argumentos)) {
        p.terminar = true;
        p.estado = 2;
        p.error = QStringLiteral("%1: %2 Pruebe «%1 --help».\n").arg(programa, lector.errorText());
        return p;
    }
    if (!lector.positionalArguments().isEmpty()) {
        p.terminar = true;
        p.estado = 2;
        p.error = QStringLiteral("%1: argumento no esperado «%2». Pruebe «%1 --help».\n")
                      .arg(programa, lector.positionalArguments().first());
        return p;
    }
    // Help is checked before version, so giving both prints only the help.
    if (lector.isSet(ayuda)) {
        p.terminar = true;
        p.salida = lector.helpText();
        return p;
    }
    if (lector.isSet(version)) {
        p.terminar = true;
        // PULSARA_VERSION is a string macro joined to the literal at compile time.
        p.salida = QStringLiteral("Pulsara " PULSARA_VERSION "\n");
        return p;
    }
    // These fields are filled only when none of the early exits above was taken.
    p.carpetaUsuario = lector.isSet(carpeta);
    p.enBandeja = lector.isSet(bandeja);
    p.plataforma = lector.value(QStringLiteral("platform"));
    return p;
}

// Uses the requested platform, or QT_QPA_PLATFORM when none was requested. With no platform, an X
// or Wayland display is needed. Otherwise entries are tried in order: xcb or wayland without its
// display is skipped, and any other name counts as having a screen. For example, "wayland;xcb"
// with only DISPLAY set returns true at xcb; "wayland" alone with no WAYLAND_DISPLAY returns
// false.
bool hayPantalla(const QString &plataformaPedida, const QProcessEnvironment &entorno)
{
    const QString plataformas = plataformaPedida.isEmpty()
                                    ? entorno.value(QStringLiteral("QT_QPA_PLATFORM"))
                                    : plataformaPedida;
    const bool x11 = !entorno.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !entorno.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (plataformas.trimmed().isEmpty())
        return x11 || wayland;
    // A list is tried in order; a name may carry options after a colon.
    for (const QString &p : plataformas.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString nombre = p.section(QLatin1Char(':'), 0, 0).trimmed();
        if (nombre == QLatin1String("xcb")) {
            if (x11)
                return true;
        } else if (nombre.startsWith(QLatin1String("wayland"))) {
            if (wayland)
                return true;
        } else {
            return true;
        }
    }
    return false;
}

QString carpetaUsuario()
{
    // GenericDataLocation followed by "/pulsara".
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/pulsara");
}

QString entrarEnCarpetaUsuario()
{
    const QString carpeta = carpetaUsuario();
    // mkpath also succeeds when the folder already exists; the isDir check catches a file of that
    // name in its place.
    if (!QDir().mkpath(carpeta) || !QFileInfo(carpeta).isDir())
        return QStringLiteral("no se puede crear la carpeta de datos %1")
            .arg(QDir::toNativeSeparators(carpeta));
    // Making the folder current lets the program's relative file names resolve inside it.
    if (!QDir::setCurrent(carpeta))
        return QStringLiteral("no se puede entrar en la carpeta de datos %1")
            .arg(QDir::toNativeSeparators(carpeta));
    return {};
}

std::optional<int> atender(int argc, char *argv[], Peticion *peticion)
{
    // The usual start, with nothing on the command line and a screen to show on, has
    // nothing to read or answer here.
    if (argc <= 1 && hayPantalla(QString(), QProcessEnvironment::systemEnvironment()))
        return std::nullopt;
    // A core application of its own, gone before the windows' one is made: the command
    // line must be read, and answered, also where there is no screen.
    QCoreApplication app(argc, argv);
    // Qt's Spanish translation is loaded, when found, so the parser's own texts come out in
    // Spanish.
    QTranslator traduccion;
    if (traduccion.load(QStringLiteral("qtbase_es"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&traduccion);

    const Peticion p = leer(QCoreApplication::arguments());
    const QString programa = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Both texts are written before checking terminar; for help or version only salida is filled.
    escribir(stdout, p.salida);
    escribir(stderr, p.error);
    if (p.terminar)
        return p.estado;
    // Checks the platform named by "-platform" if one was given, or the environment otherwise.
    if (!hayPantalla(p.plataforma, QProcessEnvironment::systemEnvironment())) {
        escribir(stderr, QStringLiteral("%1: hace falta una pantalla gráfica (no hay "
                                        "DISPLAY ni WAYLAND_DISPLAY).\n")
                             .arg(programa));
        return 1;
    }
    // The folder is entered here, before any window, so every later relative file name resolves
    // inside it.
    if (p.carpetaUsuario) {
        const QString fallo = entrarEnCarpetaUsuario();
        if (!fallo.isEmpty()) {
            escribir(stderr, QStringLiteral("%1: %2.\n").arg(programa, fallo));
            return 1;
        }
    }
    // A null peticion means the caller wants only the exit status.
    if (peticion)
        *peticion = p;
    return std::nullopt;
}

} // namespace pulsara::ordenes
