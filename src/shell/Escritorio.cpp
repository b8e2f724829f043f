#include "shell/Escritorio.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace pulsara
{

bool abrir_fichero(const QUrl &direccion)
{
    return QDesktopServices::openUrl(direccion);
}

QString elegirLeeme(const QString &carpetaDatos, const QString &carpetaInstalada)
{
    const QString nombre = QStringLiteral("leeme.txt");
    for (const QString &carpeta : {carpetaDatos, carpetaInstalada}) {
        if (carpeta.isEmpty())
            continue;
        const QFileInfo fichero(QDir(carpeta), nombre);
        if (fichero.isFile())
            return fichero.absoluteFilePath();
    }
    return {};
}

QString carpetaDocumentacion()
{
    // The build gives the documentation folder relative to the executable's folder, so an
    // installed tree can be moved as a whole.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/" PULSARA_DOC_RELATIVA));
}

} // namespace pulsara
