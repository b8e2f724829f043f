#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QToolButton;
class QWidget;

// The kinds of control that several windows build alike.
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

} // namespace pulsara::controles
