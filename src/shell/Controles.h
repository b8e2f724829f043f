#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QChar;
class QComboBox;
class QLabel;
class QToolButton;
class QWidget;

// The kinds of control that several windows build alike.
namespace pulsara
{
class LineEdit;
}

namespace pulsara::controles
{

void negrita(QWidget *control);
// A bold label at its place, sized to its text.
QLabel *etiqueta(QWidget *parent, const char *nombre, const QString &texto, int x, int y);
// A bold toolbar button: text beside its picture (text alone without one), no focus, no
// tooltip, its long hint in the status bar.
QToolButton *botonBarra(QWidget *barra, const char *nombre, const QString &texto,
                        const QString &pista, const QIcon &icono, int x, int ancho);
// An operator box: a drop-down list that also takes typed text, kept exactly as typed (no
// completion, nothing added to the list), showing the prompt until something is chosen.
QComboBox *cajaCompania(QWidget *parent, const char *nombre, const QStringList &companias);

// The key filter of a box that takes a phone number or an address, by the label above it:
// under "Numero de telefono" at most nine characters, only digits and Backspace (Tab, Enter and
// Esc pass, for the window); otherwise anything, with no limit. A dropped key becomes the
// null character.
void filtrarDestino(LineEdit *caja, const QString &rotulo, QChar &tecla);
// Applies the same filter, by the label's text at the time, to what is pasted or dropped into
// the box.
void filtrarPegado(LineEdit *caja, const QLabel *rotulo);

} // namespace pulsara::controles
