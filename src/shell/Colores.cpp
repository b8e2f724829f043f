/*
 * Converts the settings file's colour numbers to Qt colours and back, and paints backgrounds and
 * the focus highlight of entry fields through widget palettes. A negative number is read by its
 * low byte as a system palette role; any other number is split into its red, green and blue bytes.
 */
#include "shell/Colores.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace pulsara::colores
{

namespace
{

// The system colours that a settings file may name, by their index.
QColor colorDeSistema(int indice)
{
    const QPalette p = QApplication::palette();
    switch (indice) {
    // An index without a case of its own falls to the window colour, as button face does.
    case 5: // window background
        return p.color(QPalette::Base);
    case 8:  // window text
    case 18: // button text
        return p.color(QPalette::Text);
    case 13: // highlight
        return p.color(QPalette::Highlight);
    case 14: // highlighted text
        return p.color(QPalette::HighlightedText);
    case 16: // button shadow
        return p.color(QPalette::Mid);
    case 20: // button highlight
        return p.color(QPalette::Light);
    case 15: // button face
    default:
        return p.color(QPalette::Window);
    }
}

} // namespace

QColor aQColor(qint32 valor)
{
    if (valor < 0)
        return colorDeSistema(valor & 0xFF);
    // 12639424 is 0xC0DCC0, which gives red 0xC0, green 0xDC and blue 0xC0.
    return QColor(valor & 0xFF, (valor >> 8) & 0xFF, (valor >> 16) & 0xFF);
}

qint32 desdeQColor(const QColor &color)
{
    // Alpha is dropped and the result is never negative, so a system colour does not survive a
    // round trip.
    return qint32(color.red() | (color.green() << 8) | (color.blue() << 16));
}

void pintarFondo(QWidget *window, qint32 valor)
{
    QPalette p = window->palette();
    p.setColor(QPalette::Window, aQColor(valor));
    window->setPalette(p);
    // Without autofill, the Window role would not be drawn behind the widget.
    window->setAutoFillBackground(true);
}

bool esCampoDeEntrada(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) ||
           qobject_cast<const QPlainTextEdit *>(control) ||
           qobject_cast<const QTextEdit *>(control) || qobject_cast<const QComboBox *>(control);
}

namespace
{
void pintarBase(QWidget *control, const QColor &color)
{
    QPalette p = control->palette();
    p.setColor(QPalette::Base, color);
    control->setPalette(p);
    // An editable combo box's line edit is given the same palette as well.
    if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
        combo->lineEdit()->setPalette(p);
}
} // namespace

void color_entrada(QWidget *control)
{
    if (esCampoDeEntrada(control))
        pintarBase(control, aQColor(kResaltado));
}

void color_salida(QWidget *control)
{
    // kVentanaSistema's low byte is 5, which maps to the palette's Base colour.
    if (esCampoDeEntrada(control))
        pintarBase(control, aQColor(kVentanaSistema));
}

} // namespace pulsara::colores
