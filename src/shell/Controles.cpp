#include "shell/Controles.h"

#include "core/Operadores.h"
#include "platform/TextEdits.h"
#include "shell/Hints.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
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

QFrame *bisel(QWidget *parent, const QRect &lugar)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QStringLiteral("Bevel1"));
    f->setFrameShape(QFrame::Box);
    f->setFrameShadow(QFrame::Raised);
    f->setGeometry(lugar);
    return f;
}

QPushButton *botonDialogo(QWidget *parent, const char *nombre, const QString &texto,
                          QStyle::StandardPixmap icono, const QRect &lugar)
{
    auto *b = new QPushButton(QApplication::style()->standardIcon(icono), texto, parent);
    b->setObjectName(QLatin1String(nombre));
    negrita(b);
    b->setGeometry(lugar);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

void dialogo(QDialog *ventana, const char *nombre, const QString &titulo)
{
    ventana->setObjectName(QLatin1String(nombre));
    if (!titulo.isEmpty())
        ventana->setWindowTitle(titulo);
    ventana->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void centrarEnPantalla(QWidget *ventana, const QWidget *referencia)
{
    const QScreen *pantalla = referencia ? referencia->screen() : nullptr;
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    QRect r(QPoint(), ventana->size());
    r.moveCenter(pantalla->availableGeometry().center());
    ventana->move(r.topLeft());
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
    // Made editable by its own line edit: the plain one Qt would make first is not made.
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
