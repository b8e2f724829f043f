/*
 * Builds the mail settings dialog over the main window and moves the four settings between its
 * boxes and the shared Estado. Each activation that does not come back from another program
 * repaints the background in the main window's colour and reloads the boxes from Estado. Aceptar
 * copies the boxes back before closing, and Cancelar only closes. Every close runs through done,
 * which tells the main window with true before the dialog deletes itself; every change in the
 * sender's address box tells it with false.
 */
#include "settings/TVConfiguracion.h"

#include "core/Estado.h"
#include "platform/HandlerGuard.h"
#include "platform/TextEdits.h"
#include "shell/Colores.h"
#include "shell/Controles.h"
#include "shell/FocusTracker.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace pulsara
{

namespace
{

// Fixed client size: the bevel ends at y 113 and the buttons at 120 + 25 = 145, inside the height
// of 154.
constexpr int kAncho = 308;
constexpr int kAlto = 154;

} // namespace

TVConfiguracion::TVConfiguracion(QWidget &padre, Estado &estado, qint32 color, Cambiados cambiados)
    : QDialog(&padre), m_padre(padre), m_estado(estado), m_color(color),
      m_cambiados(std::move(cambiados))
{
    controles::dialogo(this, "VConfiguracion", QStringLiteral("Configuración"));
    // The dialog is deleted after it closes, so the main window must not keep the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kAncho, kAlto);
    // The start colour shows only until the first activation paints m_color.
    colores::pintarFondo(this, colores::kFondoInicial);
    crearControles();
    enlazar();
    controles::centrarEnPantalla(this, &m_padre);
    // A place kept from an earlier opening wins over the centre.
    FormPlacement1 = new FormPlacement(this, QStringLiteral("configuracion"));
    FormPlacement1->setObjectName(QStringLiteral("FormPlacement1"));
}

void TVConfiguracion::crearControles()
{
    // The bevel is only a frame drawn under the controls.
    Bevel1 = controles::bisel(this, QRect(16, 8, 273, 105));

    auto etiqueta = [this](const char *nombre, const QString &texto, int x, int y) {
        return controles::etiqueta(this, nombre, texto, x, y);
    };
    Label1 = etiqueta("Label1", QStringLiteral("Servidor SMTP"), 24, 16);
    Label3 = etiqueta("Label3", QStringLiteral("ID Usuario"), 160, 16);
    Label4 = etiqueta("Label4", QStringLiteral("Nombre"), 24, 64);
    Label5 = etiqueta("Label5", QStringLiteral("Correo Electronico"), 160, 64);

    auto campo = [this](const char *nombre, const QString &pista, QLabel *rotulo, int x, int y) {
        auto *e = new LineEdit(this);
        e->setObjectName(QLatin1String(nombre));
        // Every box is 121 by 21 pixels at the given place.
        e->setGeometry(x, y, 121, 21);
        hints::setHint(e, pista);
        // One line each in "sms.ini": a pasted line break or other control character is
        // left out; every printable character goes through.
        e->setKeyFilter([](QChar &) {});
        // The label is made the box's buddy, which ties each caption to its field.
        rotulo->setBuddy(e);
        return e;
    };
    Host = campo("Host", QStringLiteral("|Nombre del Servidor de salida"), Label1, 24, 32);
    ID = campo("ID", QStringLiteral("|Su Buzón"), Label3, 160, 32);
    Edit4 = campo("Edit4", QStringLiteral("|Su Nombre"), Label4, 24, 80);
    Edit5 = campo("Edit5", QStringLiteral("|Su Correo Electronico"), Label5, 160, 80);

    auto boton = [this](const char *nombre, const QString &texto, QStyle::StandardPixmap icono,
                        int x) {
        return controles::botonDialogo(this, nombre, texto, icono, QRect(x, 120, 81, 25));
    };
    BitBtn1 = boton("BitBtn1", QStringLiteral("Aceptar"), QStyle::SP_DialogOkButton, 64);
    BitBtn2 = boton("BitBtn2", QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton, 160);

    // Tab moves Host, ID, Edit4, Edit5, Aceptar, Cancelar. The order is set only after every
    // control exists.
    setTabOrder(Host, ID);
    setTabOrder(ID, Edit4);
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    // Host has the focus when the dialog first shows.
    Host->setFocus();
}

void TVConfiguracion::enlazar()
{
    // Every handler runs through the guard, which shows what it does not catch.
    auto h = [this](void (TVConfiguracion::*metodo)()) { return guarded(this, metodo); };
    connect(BitBtn1, &QPushButton::clicked, this, h(&TVConfiguracion::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, h(&TVConfiguracion::BitBtn2Click));
    // textChanged also fires for setText, so each reload in FormActivate reports false as well.
    connect(Edit5, &QLineEdit::textChanged, this, h(&TVConfiguracion::Edit5Change));

    auto *foco = new FocusTracker(this);
    foco->watch(Host, h(&TVConfiguracion::HostEnter), h(&TVConfiguracion::HostExit));
    foco->watch(ID, h(&TVConfiguracion::IDEnter), h(&TVConfiguracion::IDExit));
    foco->watch(Edit4, h(&TVConfiguracion::Edit4Enter), h(&TVConfiguracion::Edit4Exit));
    foco->watch(Edit5, h(&TVConfiguracion::Edit5Enter), h(&TVConfiguracion::Edit5Exit));
}

bool TVConfiguracion::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate) {
        // Coming back from another program skips the reload, so typed text stays. A switch between
        // this program's own windows reloads from Estado and drops unsaved typing.
        if (!m_fueraDelPrograma)
            runHandler(this, [this] { FormActivate(); });
        m_fueraDelPrograma = false;
    } else if (e->type() == QEvent::WindowDeactivate) {
        // activeWindow is null only when the focus went outside this application, so a switch to
        // another window of the program leaves the flag false.
        m_fueraDelPrograma = QApplication::activeWindow() == nullptr;
    }
    return QDialog::event(e);
}

void TVConfiguracion::keyPressEvent(QKeyEvent *e)
{
    // Esc presses Cancelar; Enter finds no default button.
    if (e->matches(QKeySequence::Cancel)) {
        BitBtn2->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TVConfiguracion::done(int resultado)
{
    // FormClose runs before the base done closes the dialog, so the main window hears of it while
    // the dialog still exists.
    runHandler(this, [this] { FormClose(); });
    QDialog::done(resultado);
}

// ---------------------------------------------------------------- handlers

void TVConfiguracion::FormClose()
{
    // True is sent however the dialog closes, Cancelar included.
    m_cambiados(true);
}

void TVConfiguracion::FormActivate()
{
    // m_color is a copy taken at construction, so a later change of the main window's colour does
    // not reach a dialog that is already open.
    colores::pintarFondo(this, m_color);
    const Estado &estado = m_estado;
    // Any text typed since the last activation is overwritten here by what Estado holds.
    Host->setText(estado.servidor);
    ID->setText(estado.usuario);
    Edit4->setText(estado.nombre_remitente);
    Edit5->setText(estado.correo_remitente);
}

void TVConfiguracion::Edit5Change()
{
    m_cambiados(false);
}

void TVConfiguracion::HostEnter()
{
    colores::color_entrada(Host);
}

void TVConfiguracion::HostExit()
{
    colores::color_salida(Host);
}

void TVConfiguracion::IDExit()
{
    colores::color_salida(ID);
}

void TVConfiguracion::IDEnter()
{
    colores::color_entrada(ID);
}

void TVConfiguracion::Edit4Enter()
{
    colores::color_entrada(Edit4);
}

void TVConfiguracion::Edit4Exit()
{
    colores::color_salida(Edit4);
}

void TVConfiguracion::Edit5Enter()
{
    colores::color_entrada(Edit5);
}

void TVConfiguracion::Edit5Exit()
{
    colores::color_salida(Edit5);
}

void TVConfiguracion::BitBtn1Click()
{
    Estado &estado = m_estado;
    // Estado changes only here, before close, so the notification sent from done already sees the
    // new values.
    estado.servidor = Host->text();
    estado.usuario = ID->text();
    estado.nombre_remitente = Edit4->text();
    estado.correo_remitente = Edit5->text();
    close();
}

void TVConfiguracion::BitBtn2Click()
{
    // Estado is left as it was, yet done still sends its notification.
    close();
}

} // namespace pulsara
