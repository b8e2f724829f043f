#include "shell/Controles.h"

#include "core/Operadores.h"
#include "platform/TextEdits.h"
#include "shell/Hints.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

namespace pulsara::controles
{

void negrita(QWidget *control)
{
    QFont f = control->font();
    f.setBold(true);
    control->setFont(f);
}

QLabel *etiqueta(QWidget *parent, const char *nombre, const QString &texto, int x, int y)
{
    auto *l = new QLabel(texto, parent);
    l->setObjectName(QLatin1String(nombre));
    negrita(l);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QToolButton *botonBarra(QWidget *barra, const char *nombre, const QString &texto,
                        const QString &pista, const QIcon &icono, int x, int ancho)
{
    auto *b = new QToolButton(barra);
    b->setObjectName(QLatin1String(nombre));
    b->setText(texto);
    b->setIcon(icono);
    b->setToolButtonStyle(icono.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    negrita(b);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setGeometry(x, 2, ancho, 22);
    hints::setHint(b, pista);
    return b;
}

QComboBox *cajaCompania(QWidget *parent, const char *nombre, const QStringList &companias)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(nombre));
    combo->setEditable(true);
    combo->setLineEdit(new LineEdit(combo));
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(companias);
    combo->setCurrentIndex(-1);
    combo->setEditText(operadores::kIndicacion);
    return combo;
}

void filtrarDestino(LineEdit *caja, const QString &rotulo, QChar &tecla)
{
    if (rotulo == operadores::kEtiquetaTelefono) {
        caja->setTypingLimit(9);
        const bool digito = tecla >= QLatin1Char('0') && tecla <= QLatin1Char('9');
        // Tab, Enter and Esc belong to the window: the focus order, the default and the
        // cancel button.
        const bool deVentana = tecla == QLatin1Char('\t') || tecla == QLatin1Char('\r') ||
                               tecla == QLatin1Char('\n') || tecla == QChar(0x1b);
        if (!digito && !deVentana && tecla != QLatin1Char('\b'))
            tecla = QChar();
    } else {
        caja->setTypingLimit(0);
    }
}

void filtrarPegado(LineEdit *caja, const QLabel *rotulo)
{
    caja->setKeyFilter([caja, rotulo](QChar &c) { filtrarDestino(caja, rotulo->text(), c); });
}

} // namespace pulsara::controles
