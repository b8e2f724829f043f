#pragma once

#include <QColor>
#include <QtGlobal>

class QWidget;

// Colours as the settings file keeps them: red in the low byte, then green, then blue;
// negative values name a colour of the system.
namespace pulsara::colores
{

constexpr qint32 kFondoInicial = 12639424; // C0DCC0, a light green
constexpr qint32 kResaltado = 16772829;    // FFEEDD, a pale blue
constexpr qint32 kVentanaSistema = qint32(0x80000005);

QColor aQColor(qint32 valor);
qint32 desdeQColor(const QColor &color);

// Gives a window the background colour.
void pintarFondo(QWidget *window, qint32 valor);

// The focus highlight of every entry field: edit boxes, multi-line boxes and combo boxes
// take the highlight colour on entry and the system's window colour on exit; any other
// control is left alone.
void color_entrada(QWidget *control);
void color_salida(QWidget *control);
bool esCampoDeEntrada(const QWidget *control);

} // namespace pulsara::colores
