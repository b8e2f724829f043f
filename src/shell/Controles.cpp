/*
 * Builds the program's standard controls and gives some of them their own accessibility
 * interfaces. Panel, CampoLectura, CajaCompania, Marco and anunciar each install their factory the
 * first time they run, through a function-local static. Qt asks the factories by class name, and a
 * factory returns null for any other class, so the next factory is tried. The helpers make labels,
 * bevels, buttons and the operator box with fixed geometry and bold fonts, post screen-reader
 * notifications, and filter keys in the destination box according to its label.
 */
#include "shell/Controles.h"

#include "core/Operadores.h"
#include "platform/TextEdits.h"
#include "shell/Hints.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace pulsara::controles
{

namespace
{

// The label above every operator box.
const QString kRotuloCompania = QStringLiteral("Compañia");

QAccessibleInterface *fabricaMarco(const QString &clase, QObject *objeto)
{
    // Marco gets the Grouping role, so a screen reader presents its frame as a grouping.
    if (clase == QLatin1String(Marco::staticMetaObject.className()) && objeto &&
        objeto->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(objeto), QAccessible::Grouping);
    return nullptr;
}

// The operator box as a screen reader sees it: named by its label, its operator as its
// value, the drop-down list and the edit line as its children.
class CajaAccesible : public QAccessibleWidget
{
public:
    explicit CajaAccesible(QComboBox *caja) : QAccessibleWidget(caja, QAccessible::ComboBox) {}

    QComboBox *caja() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        // The value is the current text, which for an editable box is what was typed.
        if (t == QAccessible::Value)
            return caja()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State estado = QAccessibleWidget::state();
        estado.editable = caja()->isEditable();
        estado.expandable = true;
        // Expanded follows whether the drop-down view is visible, and collapsed is always its
        // opposite.
        estado.expanded = caja()->view() && caja()->view()->isVisible();
        estado.collapsed = !estado.expanded;
        return estado;
    }
    // The list view is always child 0; the line edit is child 1 only when the box is editable.
    int childCount() const override { return caja()->lineEdit() ? 2 : 1; }
    QAccessibleInterface *child(int i) const override
    {
        if (i == 0)
            return QAccessible::queryAccessibleInterface(caja()->view());
        if (i == 1 && caja()->lineEdit())
            return QAccessible::queryAccessibleInterface(caja()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *hijo) const override
    {
        // Finds the index by comparing against what child returns for each index, and gives -1
        // when the interface is not a child.
        for (int i = 0; i < childCount(); ++i) {
            if (child(i) == hijo)
                return i;
        }
        return -1;
    }
    QStringList actionNames() const override
    {
        return {showMenuAction(), pressAction(), setFocusAction()};
    }
    void doAction(const QString &accion) override
    {
        // Both actions toggle the list: they hide it when it is open and open it otherwise. Focus
        // falls through to the base.
        if (accion == showMenuAction() || accion == pressAction()) {
            if (caja()->view() && caja()->view()->isVisible())
                caja()->hidePopup();
            else
                caja()->showPopup();
        } else {
            QAccessibleWidget::doAction(accion);
        }
    }
};

// A panel as a screen reader sees it: a label with its text readable as text, so that a
// change can be announced with the words themselves.
class PanelAccesible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit PanelAccesible(Panel *panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}

    QString texto() const { return static_cast<const QLabel *>(widget())->text(); }

    void *interface_cast(QAccessible::InterfaceType tipo) override
    {
        if (tipo == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(tipo);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return texto();
        return QAccessibleWidget::text(t);
    }

    // The text cannot be selected or navigated: there is no selection, the cursor stays at 0, and
    // there are no character rectangles.
    void selection(int, int *inicio, int *fin) const override { *inicio = *fin = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int inicio, int fin) const override
    {
        // A negative fin means to the end. For "Hola", text(1, 3) gives "ol".
        return texto().mid(inicio, fin < 0 ? -1 : fin - inicio);
    }
    int characterCount() const override { return int(texto().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole text is one run with no attributes.
    QString attributes(int, int *inicio, int *fin) const override
    {
        *inicio = 0;
        *fin = characterCount();
        return QString();
    }
};

// A notification: it draws nothing and takes no room; a screen reader reads its text when it
// shows.
class Nota : public QWidget
{
    Q_OBJECT
public:
    Nota(QWidget *parent, const QString &texto) : QWidget(parent), m_texto(texto)
    {
        setObjectName(QStringLiteral("Nota"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // Zero size, so the note takes no room even while it is shown.
        setGeometry(0, 0, 0, 0);
    }
    QString texto() const { return m_texto; }

private:
    QString m_texto;
};

class NotaAccesible : public QAccessibleWidget
{
public:
    explicit NotaAccesible(Nota *nota) : QAccessibleWidget(nota, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const Nota *>(widget())->texto();
        return QAccessibleWidget::text(t);
    }
};

// How many notifications a widget keeps: a screen reader reads each one when it gets to the
// event, after the texts that followed it may have come.
constexpr qsizetype kNotasGuardadas = 16;

QAccessibleInterface *fabricaNota(const QString &clase, QObject *objeto)
{
    if (clase == QLatin1String(Nota::staticMetaObject.className()) && objeto)
        return new NotaAccesible(static_cast<Nota *>(objeto));
    return nullptr;
}

// A read-only box as a screen reader sees it: text it can read and select, never an edit.
class CampoLecturaAccesible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit CampoLecturaAccesible(QLineEdit *caja)
        : QAccessibleWidget(caja, QAccessible::EditableText)
    {
    }

    QLineEdit *caja() const { return static_cast<QLineEdit *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType tipo) override
    {
        if (tipo == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(tipo);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return caja()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State estado = QAccessibleWidget::state();
        // Read-only but with selectable text, so a reader can select it without being offered
        // editing.
        estado.readOnly = true;
        estado.editable = false;
        estado.selectableText = true;
        return estado;
    }

    void selection(int indice, int *inicio, int *fin) const override
    {
        *inicio = *fin = 0;
        // The end is the start plus the selected length. For "abcdef" with "cde" selected, inicio
        // is 2 and fin is 5.
        if (indice == 0 && caja()->hasSelectedText()) {
            *inicio = caja()->selectionStart();
            *fin = *inicio + int(caja()->selectedText().size());
        }
    }
    int selectionCount() const override { return caja()->hasSelectedText() ? 1 : 0; }
    void addSelection(int inicio, int fin) override { setSelection(0, inicio, fin); }
    void removeSelection(int) override { caja()->deselect(); }
    void setSelection(int, int inicio, int fin) override
    {
        // Qt's setSelection takes a start and a length, so inicio 2 with fin 5 selects 3
        // characters.
        caja()->setSelection(inicio, fin - inicio);
    }
    int cursorPosition() const override { return caja()->cursorPosition(); }
    void setCursorPosition(int posicion) override { caja()->setCursorPosition(posicion); }
    QString text(int inicio, int fin) const override
    {
        return caja()->text().mid(inicio, fin < 0 ? -1 : fin - inicio);
    }
    int characterCount() const override { return int(caja()->text().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &punto) const override
    {
        // The point comes in screen coordinates and is mapped into the box before the character
        // position is looked up.
        return caja()->cursorPositionAt(caja()->mapFromGlobal(punto));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *inicio, int *fin) const override
    {
        *inicio = 0;
        *fin = characterCount();
        return QString();
    }
};

QAccessibleInterface *fabricaCampoLectura(const QString &clase, QObject *objeto)
{
    if (clase == QLatin1String(CampoLectura::staticMetaObject.className()) && objeto)
        return new CampoLecturaAccesible(static_cast<QLineEdit *>(objeto));
    return nullptr;
}

QAccessibleInterface *fabricaPanel(const QString &clase, QObject *objeto)
{
    if (clase == QLatin1String(Panel::staticMetaObject.className()) && objeto)
        return new PanelAccesible(static_cast<Panel *>(objeto));
    return nullptr;
}

QAccessibleInterface *fabricaCaja(const QString &clase, QObject *objeto)
{
    if (clase == QLatin1String(CajaCompania::staticMetaObject.className()) && objeto)
        return new CajaAccesible(static_cast<QComboBox *>(objeto));
    return nullptr;
}

} // namespace

Panel::Panel(QWidget *parent) : QLabel(parent)
{
    // The factory is installed once per process, on the first Panel made.
    static const bool instalada = [] {
        QAccessible::installFactory(fabricaPanel);
        return true;
    }();
    Q_UNUSED(instalada);
    setTextFormat(Qt::PlainText);
}

void Panel::escribir(const QString &texto)
{
    const QString antes = text();
    // An unchanged text sends no event, so nothing is announced twice.
    if (antes == texto)
        return;
    setText(texto);
    if (QAccessible::isActive()) {
        // The event carries the old and new text from position 0, so a reader can speak the change
        // itself. It is built only when accessibility is active.
        QAccessibleTextUpdateEvent cambio(this, 0, antes, texto);
        QAccessible::updateAccessibility(&cambio);
    }
}

CampoLectura::CampoLectura(QWidget *parent) : LineEdit(parent)
{
    static const bool instalada = [] {
        QAccessible::installFactory(fabricaCampoLectura);
        return true;
    }();
    Q_UNUSED(instalada);
    // The box is read-only, and CampoLecturaAccesible presents it as selectable text.
    setReadOnly(true);
}

CajaCompania::CajaCompania(QWidget *parent) : QComboBox(parent)
{
    static const bool instalada = [] {
        QAccessible::installFactory(fabricaCaja);
        return true;
    }();
    Q_UNUSED(instalada);
}

Marco::Marco(QWidget *parent) : QFrame(parent)
{
    static const bool instalada = [] {
        QAccessible::installFactory(fabricaMarco);
        return true;
    }();
    Q_UNUSED(instalada);
}

void anunciar(QWidget *donde, const QString &texto)
{
    // The factory is installed before the early return, so it exists even when the first call has
    // nothing to announce.
    static const bool instalada = [] {
        QAccessible::installFactory(fabricaNota);
        return true;
    }();
    Q_UNUSED(instalada);
    if (!donde || texto.isEmpty())
        return;
    const QList<Nota *> antes = donde->findChildren<Nota *>(Qt::FindDirectChildrenOnly);
    // At most kNotasGuardadas notes are kept, counting the new one: the oldest are deleted and the
    // rest hidden. With 16 notes, index 0 is deleted and 15 are hidden; with 3, none is deleted,
    // since 3 - 16 is negative.
    for (qsizetype i = 0; i < antes.size(); ++i) {
        if (i <= antes.size() - kNotasGuardadas)
            delete antes[i];
        else
            antes[i]->hide();
    }
    auto *nota = new Nota(donde, texto);
    nota->show();
}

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
    // The font is made bold before adjustSize, so the size fits the bold text.
    negrita(l);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QFrame *bisel(QWidget *parent, const QRect &lugar)
{
    auto *f = new Marco(parent);
    // Every bevel gets the object name "Bevel1", whatever dialog makes it.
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
    // The button is neither default nor auto-default, so Enter presses no button in the dialog.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

void dialogo(QDialog *ventana, const char *nombre, const QString &titulo)
{
    ventana->setObjectName(QLatin1String(nombre));
    // An empty title leaves the window's title as it was.
    if (!titulo.isEmpty())
        ventana->setWindowTitle(titulo);
    // The window gets a title bar, system menu and close button only, with no minimize or maximize
    // box.
    ventana->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void centrarEnPantalla(QWidget *ventana, const QWidget *referencia)
{
    // The reference's screen is used first, then the primary screen; with neither, the window
    // stays where it is.
    const QScreen *pantalla = referencia ? referencia->screen() : nullptr;
    if (!pantalla)
        pantalla = QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    QRect r(QPoint(), ventana->size());
    // The window is centred on the available geometry, which leaves out panels and taskbars.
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
    // The button shows text only when there is no icon.
    b->setToolButtonStyle(icono.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    negrita(b);
    // The button takes no focus, so clicking it leaves the focus in the field being edited.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setGeometry(x, 2, ancho, 22);
    hints::setHint(b, pista);
    return b;
}

QComboBox *cajaCompania(QWidget *parent, const char *nombre, const QStringList &companias)
{
    auto *combo = new CajaCompania(parent);
    combo->setObjectName(QLatin1String(nombre));
    // Made editable by its own line edit: the plain one Qt would make first is not made.
    combo->setLineEdit(new LineEdit(combo));
    combo->setCompleter(nullptr);
    // NoInsert keeps typed text out of the list, and with no completer nothing finishes words.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(companias);
    // No item is chosen, and the prompt text shows in the edit line.
    combo->setCurrentIndex(-1);
    combo->setEditText(operadores::kIndicacion);
    combo->setAccessibleName(kRotuloCompania);
    // The box and its edit line are both named by the label; the list has a name of its own.
    combo->lineEdit()->setAccessibleName(kRotuloCompania);
    combo->view()->setAccessibleName(QStringLiteral("Lista de compañías"));
    return combo;
}

void filtrarDestino(LineEdit *caja, const QString &rotulo, QChar &tecla)
{
    if (rotulo == operadores::kEtiquetaTelefono) {
        // A phone number takes at most 9 typed characters.
        caja->setTypingLimit(9);
        const bool digito = tecla >= QLatin1Char('0') && tecla <= QLatin1Char('9');
        // Tab, Enter and Esc belong to the window: the focus order, the default and the
        // cancel button.
        const bool deVentana = tecla == QLatin1Char('\t') || tecla == QLatin1Char('\r') ||
                               tecla == QLatin1Char('\n') || tecla == QChar(0x1b);
        // Any other key becomes a null character.
        if (!digito && !deVentana && tecla != QLatin1Char('\b'))
            tecla = QChar();
    } else {
        // Every other destination sets the limit back to 0.
        caja->setTypingLimit(0);
    }
}

void filtrarPegado(LineEdit *caja, const QLabel *rotulo)
{
    // The label's text is read on each key, so changing the label switches the rule at once. caja
    // and rotulo are held as raw pointers, so the label must live as long as the box.
    caja->setKeyFilter([caja, rotulo](QChar &c) { filtrarDestino(caja, rotulo->text(), c); });
}

} // namespace pulsara::controles

#include "Controles.moc"
