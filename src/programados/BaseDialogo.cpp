/*
 * Shared setup and behaviour for the scheduling dialogs: a fixed size and background, Esc routed
 * to a chosen button, and entry fields highlighted while they have the focus.
 */
#include "programados/BaseDialogo.h"

#include "shell/Colores.h"
#include "shell/Controles.h"
#include "shell/FocusTracker.h"

#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>

namespace pulsara
{

namespace
{

void pintarCaja(QWidget *caja, qint32 color)
{
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, colores::aQColor(color));
    caja->setPalette(p);
}

} // namespace

BaseDialogo::BaseDialogo(QWidget *padre, const char *nombre, const QString &titulo, QSize tamano,
                         qint32 color)
    : QDialog(padre), m_color(color)
{
    controles::dialogo(this, nombre, titulo);
    setFixedSize(tamano);
    colores::pintarFondo(this, m_color);
}

void BaseDialogo::resaltarAlEntrar(std::initializer_list<QWidget *> cajas)
{
    // The tracker is a child of the dialog, so it lives and dies with it. Each box turns
    // kResaltado on entering and goes back to kVentanaSistema on leaving.
    auto *foco = new FocusTracker(this);
    for (QWidget *caja : cajas)
        foco->watch(
            caja, [caja] { pintarCaja(caja, colores::kResaltado); },
            [caja] { pintarCaja(caja, colores::kVentanaSistema); });
}

bool BaseDialogo::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        colores::pintarFondo(this, m_color);
    return QDialog::event(e);
}

void BaseDialogo::keyPressEvent(QKeyEvent *e)
{
    // Clicking the button runs whatever its clicked handler does, instead of a bare reject. With
    // no button set, Esc falls through to QDialog.
    if (m_cancelar && e->matches(QKeySequence::Cancel)) {
        m_cancelar->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace pulsara
