/*
 * Writes, detects and removes the XDG autostart entry that starts Pulsara in the tray. componer
 * builds the entry: argumentoExec quotes the program path, and valorTexto escapes every string
 * value, so an Exec value passes through both layers. activar writes the entry with replaceFile
 * and then syncs the folder, desactivar removes it in the same synced way, and activo only asks
 * whether the file is there. Every failure comes out as a pulsara::Error whose text noHecho builds
 * from the action and the cause.
 */
#include "programados/Autoinicio.h"

#include "core/LineaOrdenes.h"
#include "platform/Durable.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>

namespace pulsara::autoinicio
{

namespace
{

// Wraps the cause in the sentence shown to the user: que "activar" gives "No se ha podido activar
// el inicio automático de Pulsara: " followed by the cause.
QString noHecho(const QString &que, const QString &porque)
{
    return QStringLiteral("No se ha podido %1 el inicio automático de Pulsara: %2")
        .arg(que, porque);
}

} // namespace

QString carpeta()
{
    // XDG_CONFIG_HOME when it names an absolute folder; a relative one is ignored, as the
    // desktop ignores it.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString config =
        QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString argumentoExec(const QString &argumento)
{
    // The characters the Exec key reserves; an argument holding one is quoted, and inside
    // the quotes ", `, $ and \ take a backslash. A percent sign is doubled everywhere, or it
    // would be a field code.
    static const QString kReservados = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted too, as "", so it still counts as an argument.
    bool comillas = argumento.isEmpty();
    for (const QChar c : argumento)
        comillas = comillas || kReservados.contains(c);
    QString out;
    for (const QChar c : argumento) {
        if (c == QLatin1Char('%'))
            out += QLatin1String("%%");
        else if (comillas && (c == QLatin1Char('"') || c == QLatin1Char('`') ||
                              c == QLatin1Char('$') || c == QLatin1Char('\\')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    // Example: /opt/mi app/pulsara holds a space and comes out inside double quotes; /opt/pulsara
    // has no reserved character and comes out unchanged.
    return comillas ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

QString valorTexto(const QString &valor)
{
    QString out;
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const QChar c = valor[i];
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

QByteArray componer(const QString &programa, const QString &carpetaDatos)
{
    // Both sides are cleaned, so a trailing slash or a ".." segment does not stop the match.
    const bool deUsuario = QDir::cleanPath(QFileInfo(carpetaDatos).absoluteFilePath()) ==
                           QDir::cleanPath(ordenes::carpetaUsuario());
    QString exec = argumentoExec(programa);
    if (deUsuario)
        exec += QLatin1String(" --") + QLatin1String(ordenes::kOpcionCarpetaUsuario);
    // The tray option is always added, and the user-folder option only when the data folder is
    // that folder.
    exec += QLatin1String(" --") + QLatin1String(ordenes::kOpcionEnBandeja);

    QString texto = QStringLiteral("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Pulsara\n"
                                   "Comment=Envía a su hora los mensajes programados\n"
                                   "Icon=pulsara\n"
                                   "Terminal=false\n");
    texto += QLatin1String("Exec=") + valorTexto(exec) + QLatin1Char('\n');
    // Any other data folder is the folder the program starts in.
    if (!deUsuario)
        texto += QLatin1String("Path=") +
                 valorTexto(QDir::cleanPath(QFileInfo(carpetaDatos).absoluteFilePath())) +
                 QLatin1Char('\n');
    // Desktop entries are read as UTF-8, so accented text and paths keep their characters.
    return texto.toUtf8();
}

bool activo(const QString &carpetaAutoinicio)
{
    return !durable::missing(QDir(carpetaAutoinicio).filePath(kFichero));
}

void activar(const QString &programa, const QString &carpetaDatos, const QString &carpetaAutoinicio)
{
    if (!QDir().mkpath(carpetaAutoinicio))
        throw Error(noHecho(QStringLiteral("activar"),
                            QStringLiteral("no se puede crear la carpeta %1")
                                .arg(QDir::toNativeSeparators(carpetaAutoinicio))));
    try {
        replaceFile(QDir(carpetaAutoinicio).filePath(kFichero), componer(programa, carpetaDatos));
        durable::syncFolder(carpetaAutoinicio);
    } catch (const Error &e) {
        throw Error(noHecho(QStringLiteral("activar"), e.text()));
    }
}

void desactivar(const QString &carpetaAutoinicio)
{
    try {
        durable::removeSynced(QDir(carpetaAutoinicio).filePath(kFichero));
    } catch (const Error &e) {
        throw Error(noHecho(QStringLiteral("desactivar"), e.text()));
    }
}

} // namespace pulsara::autoinicio
