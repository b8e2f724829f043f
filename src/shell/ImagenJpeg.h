#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// JPEG pictures decoded with the JPEG library itself, not through Qt's image plugins.
namespace pulsara::jpeg
{

// The decoded picture, or a null image when the bytes are not a whole, sound JPEG
// picture (empty, damaged, cut short, or a colour model that has no RGB form).
QImage decodificar(const QByteArray &datos);
// The same for a file or a resource path (":/..."); a file that cannot be read gives a
// null image.
QImage cargar(const QString &ruta);

} // namespace pulsara::jpeg
