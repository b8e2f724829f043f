#pragma once

#include <QIcon>

// The shared image list: eight 16x16 pictures that menus refer to by index.
namespace pulsara::imagenes
{

constexpr int kCuenta = 8;
QIcon imagen(int indice);
// A button glyph with its disabled look, where the button has one.
QIcon glifo(const QString &nombre, bool conDesactivado = false);

} // namespace pulsara::imagenes
