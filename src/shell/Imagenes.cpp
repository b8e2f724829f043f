#include "shell/Imagenes.h"

#include <QPixmap>

namespace pulsara::imagenes
{

QIcon imagen(int indice)
{
    if (indice < 0 || indice >= kCuenta)
        return QIcon();
    return QIcon(QStringLiteral(":/imagelist/%1.png").arg(indice));
}

QIcon glifo(const QString &nombre, bool conDesactivado)
{
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/glyphs/%1.png").arg(nombre)), QIcon::Normal);
    if (conDesactivado)
        icon.addPixmap(QPixmap(QStringLiteral(":/glyphs/%1-disabled.png").arg(nombre)),
                       QIcon::Disabled);
    return icon;
}

} // namespace pulsara::imagenes
