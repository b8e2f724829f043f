#pragma once

#include "platform/TextEdits.h"

#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QRect>
#include <QStyle>
#include <QString>
#include <QStringList>

class QChar;
class QDialog;
class QPushButton;
class QLabel;
class QToolButton;
class QWidget;

// The kinds of control that several windows build alike.
namespace pulsara::controles
{

// A frame drawn only for its look. Screen readers take it for a plain panel, not for a
// window of its own, which is what they make of a bare QFrame.
class Marco : public QFrame
{
    Q_OBJECT
public:
    explicit Marco(QWidget *parent);
};

// An operator box. Screen readers name it, and its edit line, by the label "Compañia" above
// it, not by the operator shown in it, which they read as its value.
class CajaCompania : public QComboBox
{
    Q_OBJECT
public:
    explicit CajaCompania(QWidget *parent);
};

// A status-bar panel. Screen readers read it by its text, and each new text is announced with
// the text itself, so even one that stands for an instant reaches them.
class Panel : public QLabel
{
    Q_OBJECT
public:
    explicit Panel(QWidget *parent);
    void escribir(const QString &texto);
};

// Says a text to a screen reader as the desktop's notifications are said: a notification
// that nothing draws shows the text under the given widget (a window, a status bar). Each
// text is a notification of its own, kept a while after the next one, so a reader that
// comes to it late still reads the text it was made with.
void anunciar(QWidget *donde, const QString &texto);

// A one-line box with a text to read, select and copy, never to change. Screen readers read
// it as read-only text, not as an edit box.
class CampoLectura : public LineEdit
{
    Q_OBJECT
public:
    explicit CampoLectura(QWidget *parent);
};

void negrita(QWidget *control);
// A dialog's name and caption (none when empty), with only the close box in its title bar.
// It is a dialog for the window manager, kept above the window that opened it.
void dialogo(QDialog *ventana, const char *nombre, const QString &titulo);
// Places a window at the centre of the screen that the given window is on (the primary
// screen when it is on none).
void centrarEnPantalla(QWidget *ventana, const QWidget *junto);
// A bold label at its place, sized to its text.
QLabel *etiqueta(QWidget *parent, const char *nombre, const QString &texto, int x, int y);
// A raised frame drawn under a dialog's controls.
QFrame *bisel(QWidget *parent, const QRect &lugar);
// A bold dialog button with a standard picture. It is never the default button, so Enter in
// an edit box presses nothing.
QPushButton *botonDialogo(QWidget *parent, const char *nombre, const QString &texto,
                          QStyle::StandardPixmap icono, const QRect &lugar);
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
