/*
 * Enters a new phone book entry or changes an existing one, choosing which by modo(): 0 adds and n
 * changes entry n, read from the hidden list's Tag. The constructor builds the controls, then
 * connects them. The first Show event runs FormActivate, which sets the title, fills the fields
 * for entry n and relabels the second field by the operator rule. Aceptar writes the entry through
 * BitBtn1Click before accepting. Any close, either button, passes through done, which refreshes
 * the hidden list via FormClose.
 */
#include "phonebook/TVDetalles.h"

#include "core/Operadores.h"
#include "phonebook/PrincipalListin.h"
#include "phonebook/Listin.h"
#include "phonebook/TVLista.h"
#include "platform/HandlerGuard.h"
#include "platform/TextEdits.h"
#include "shell/Colores.h"
#include "shell/Controles.h"
#include "shell/FocusTracker.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace pulsara
{

namespace
{

// The fixed client size; every control geometry set below fits inside 354 by 121.
constexpr int kAnchoCliente = 354;
constexpr int kAltoCliente = 121;

} // namespace

TVDetalles::TVDetalles(PrincipalListin &principal, QWidget *parent)
    : QDialog(parent), m_principal(principal)
{
    // The title is left empty here; FormActivate sets it each time the dialog opens.
    controles::dialogo(this, "VDetalles", QString());
    setFixedSize(kAnchoCliente, kAltoCliente);
    crearControles();
    enlazar();

    // Centred on the screen, unless the placement kept from an earlier run says otherwise.
    controles::centrarEnPantalla(this, parent);
    new FormPlacement(this, QStringLiteral("detalles"));
}

void TVDetalles::crearControles()
{
    auto etiqueta = [this](const char *nombre, const QString &texto, int x, int y) {
        return controles::etiqueta(this, nombre, texto, x, y);
    };
    Label1 = etiqueta("Label1", QStringLiteral("Nombre"), 8, 8);
    Label2 = etiqueta("Label2", operadores::kEtiquetaCorreo, 200, 8);
    Label3 = etiqueta("Label3", QStringLiteral("Compañia"), 8, 56);

    // reglaCompania compares the upper-cased text with the two operator names listed here, so the
    // first item and any other text fall back to the address rule.
    combo = controles::cajaCompania(
        this, "combo",
        {operadores::kSinCompania, QStringLiteral("MoviStar"), QStringLiteral("Airtel")});
    combo->setGeometry(8, 72, 145, 21);
    hints::setHint(combo, QStringLiteral("|Compañia de telefono"));
    Label3->setBuddy(combo);

    Edit1 = new LineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 24, 177, 21);
    hints::setHint(Edit1, QStringLiteral("|Nombre de la persona"));
    Label1->setBuddy(Edit1);

    Edit2 = new LineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(200, 24, 145, 21);
    hints::setHint(Edit2, operadores::pistaDestinatario(operadores::Clase::Correo));
    Label2->setBuddy(Edit2);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("Aceptar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    controles::negrita(BitBtn1);
    BitBtn1->setGeometry(176, 88, 81, 25);
    BitBtn1->setDefault(true);

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    controles::negrita(BitBtn2);
    BitBtn2->setGeometry(263, 88, 83, 25);

    // Tab runs combo, name, destination, Aceptar, Cancelar; focus starts on the operator.
    setTabOrder(combo, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    combo->setFocus();
}

void TVDetalles::enlazar()
{
    // Fires for typed text and for FormActivate's setEditText, so the label follows either.
    connect(combo, &QComboBox::editTextChanged, this,
            [this] { runHandler(this, [this] { comboChange(); }); });
    // The entry is written before accept(), so FormClose, reached through done(), refreshes the
    // list with the change already made.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        runHandler(this, [this] { BitBtn1Click(); });
        accept();
    });
    // Cancel writes nothing, but done() still runs FormClose.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *foco = new FocusTracker(this);
    for (QWidget *campo : {static_cast<QWidget *>(combo), static_cast<QWidget *>(Edit1),
                           static_cast<QWidget *>(Edit2)}) {
        foco->watch(
            campo, [this, campo] { runHandler(this, [campo] { colores::color_entrada(campo); }); },
            [this, campo] { runHandler(this, [campo] { colores::color_salida(campo); }); });
    }
    // Edit2's key presses reach eventFilter first, which passes typed characters to Edit2KeyPress.
    Edit2->installEventFilter(this);
    controles::filtrarPegado(Edit2, Label2);
}

int TVDetalles::modo() const
{
    // Before the hidden list exists there is no Tag, so the dialog adds.
    const TVLista *oculta = m_principal.listaOculta();
    return oculta ? oculta->Tag : 0;
}

void TVDetalles::reglaCompania()
{
    // For example "movistar" becomes MOVISTAR and takes the MoviStar rule; any other text takes
    // the Correo rule.
    const QString clase = operadores::mayusculas(combo->currentText());
    // Only the two mail operators take a phone number here.
    const bool telefono = clase == QLatin1String("MOVISTAR") || clase == QLatin1String("AIRTEL");
    const auto regla = telefono ? operadores::Clase::MoviStar : operadores::Clase::Correo;
    Label2->setText(operadores::etiquetaDestinatario(regla));
    Label2->adjustSize();
    hints::setHint(Edit2, operadores::pistaDestinatario(regla));
}

void TVDetalles::FormActivate()
{
    colores::pintarFondo(this, m_principal.color());
    setWindowTitle(QStringLiteral("Introducir Datos"));
    const int n = modo();
    const Listin &listin = m_principal.listin();
    if (n != 0) {
        setWindowTitle(QStringLiteral("Modificar Datos"));
        // An n outside 1..cuenta keeps the "Modificar Datos" title but leaves the fields empty.
        if (n >= 1 && n <= listin.cuenta()) {
            const TEntrada e = listin.entrada(n);
            Edit1->setText(e.nombre);
            Edit2->setText(e.destino);
            combo->setEditText(e.compania);
        }
    }
    // Run in add mode too, so the label matches the combo's starting text.
    reglaCompania();
}

void TVDetalles::comboChange()
{
    reglaCompania();
}

void TVDetalles::Edit2KeyPress(QChar &key)
{
    // The label's current text tells the filter which rule applies; it may change or null the key.
    controles::filtrarDestino(Edit2, Label2->text(), key);
}

void TVDetalles::BitBtn1Click()
{
    const TEntrada entrada = TEntrada::crear(Edit1->text(), Edit2->text(), combo->currentText());
    Listin &listin = m_principal.listin();
    const int n = modo();
    // 0 inserts; n in range replaces entry n; an out-of-range n writes nothing.
    if (n == 0)
        listin.insertar_entrada(entrada);
    else if (n >= 1 && n <= listin.cuenta())
        listin.cambiar(n, entrada);
}

void TVDetalles::FormClose()
{
    if (TVLista *oculta = m_principal.listaOculta())
        oculta->actualizar();
}

void TVDetalles::done(int resultado)
{
    // The base call ends exec() first; the list is refreshed afterwards.
    QDialog::done(resultado);
    runHandler(this, [this] { FormClose(); });
}

bool TVDetalles::event(QEvent *event)
{
    // Only the first Show fills the fields, so showing again never overwrites what was typed.
    if (event->type() == QEvent::Show && !m_abierto) {
        // Filled and labelled once, when the dialog opens.
        m_abierto = true;
        runHandler(this, [this] { FormActivate(); });
    }
    const bool resultado = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        colores::pintarFondo(this, m_principal.color());
    return resultado;
}

bool TVDetalles::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Edit2 || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // Keys that type no character pass on to Edit2 untouched.
    const auto c = typedCharacter(static_cast<QKeyEvent *>(event));
    if (!c)
        return false;
    QChar key = *c;
    runHandler(this, [&] { Edit2KeyPress(key); });
    // A key nulled by the filter swallows the press.
    return key.isNull();
}

} // namespace pulsara
