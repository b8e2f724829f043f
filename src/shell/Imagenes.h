#pragma once

#include <QIcon>

#include <functional>

// The program's pictures, all compiled in. Each is decoded the first time it is drawn or
// measured, not when its icon is made: most menu, tray and phone book pictures are not
// needed while the main window comes up.
namespace pulsara::imagenes
{

// An icon whose pictures are made by the given function the first time one is needed.
QIcon diferido(std::function<QIcon()> hacer);

// A picture of the resources, by path (":/icons/pulsara.png").
QIcon icono(const QString &ruta);

// The shared image list: eight 16x16 pictures that menus refer to by index.
constexpr int kCuenta = 8;
QIcon imagen(int indice);
// A button glyph with its disabled look, where the button has one.
QIcon glifo(const QString &nombre, bool conDesactivado = false);

} // namespace pulsara::imagenes
