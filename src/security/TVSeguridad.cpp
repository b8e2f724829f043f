/*
 * Shows and edits how the mail server is reached, as kept in "servidor.ini". The constructor
 * builds the controls, reads the file (a damaged file still shows what could be read), fills the
 * controls, and only then connects the handlers and centres the dialog. The port box follows the
 * usual port of the chosen security until the user edits it; m_puertoEscrito records that, set by
 * mostrar and PuertoChange and read by SeguridadChange. "Aceptar" checks the port and refuses a
 * login without security. It then writes the file, passes the typed password to Contrasenas,
 * removes a remembered password when "Recordar" was unticked, and closes.
 */
#include "security/TVSeguridad.h"

#include "core/Estado.h"
#include "platform/Error.h"
#include "platform/HandlerGuard.h"
#include "platform/MessageBoxes.h"
#include "platform/SmtpClient.h"
#include "platform/TextEdits.h"
#include "security/Contrasenas.h"
#include "shell/Colores.h"
#include "shell/Controles.h"
#include "shell/FocusTracker.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace pulsara
{

namespace
{

// Fixed size of the dialog; the buttons placed at y 152 with height 25 end at 177, inside the 186
// height.
constexpr int kAncho = 308;
constexpr int kAlto = 186;

} // namespace

// The combo index is cast straight to and from servidor_ini::Seguridad in mostrar, SeguridadChange
// and BitBtn1Click, so these three texts must keep the enum's order.
const QStringList TVSeguridad::kSeguridades{QStringLiteral("Ninguna"), QStringLiteral("STARTTLS"),
                                            QStringLiteral("SSL/TLS")};

TVSeguridad::TVSeguridad(QWidget &padre, QString ruta, qint32 color, const Estado &estado,
                         Contrasenas &contrasenas)
    : QDialog(&padre), m_padre(padre), m_ruta(std::move(ruta)), m_color(color), m_estado(estado),
      m_contrasenas(contrasenas)
{
    controles::dialogo(this, "VSeguridad", QStringLiteral("Conexión segura"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kAncho, kAlto);
    colores::pintarFondo(this, m_color);
    // Must run before mostrar and enlazar, which both use the controls it creates.
    crearControles();
    // A damaged file shows what could be read; "Aceptar" writes it sound again.
    m_leidos = servidor_ini::leer(m_ruta).ajustes;
    // m_leidos is kept so that BitBtn1Click can see whether the file had "recordar" set. mostrar
    // runs before enlazar, so no handler fires while the controls are filled.
    mostrar(m_leidos);
    enlazar();
    centrar();
    FormPlacement1 = new FormPlacement(this, QStringLiteral("seguridad"));
    FormPlacement1->setObjectName(QStringLiteral("FormPlacement1"));
}

void TVSeguridad::crearControles()
{
    Bevel1 = controles::bisel(this, QRect(16, 8, 273, 137));

    auto etiqueta = [this](const char *nombre, const QString &texto, int x, int y) {
        return controles::etiqueta(this, nombre, texto, x, y);
    };
    Label1 = etiqueta("Label1", QStringLiteral("Seguridad"), 24, 16);
    Label2 = etiqueta("Label2", QStringLiteral("Puerto"), 160, 16);
    Label3 = etiqueta("Label3", QStringLiteral("Usuario"), 24, 80);
    Label4 = etiqueta("Label4", QStringLiteral("Contraseña"), 160, 80);

    Seguridad = new QComboBox(this);
    Seguridad->setObjectName(QStringLiteral("Seguridad"));
    Seguridad->addItems(kSeguridades);
    Seguridad->setGeometry(24, 32, 121, 21);
    hints::setHint(Seguridad, QStringLiteral("|Cifrado de la conexión con el servidor"));
    Label1->setBuddy(Seguridad);

    Puerto = new LineEdit(this);
    Puerto->setObjectName(QStringLiteral("Puerto"));
    Puerto->setGeometry(160, 32, 121, 21);
    Puerto->setTypingLimit(5);
    hints::setHint(Puerto, QStringLiteral("|Puerto del servidor de salida"));
    Label2->setBuddy(Puerto);

    auto casilla = [this](const char *nombre, const QString &texto, const QString &pista, int y) {
        auto *c = new QCheckBox(texto, this);
        c->setObjectName(QLatin1String(nombre));
        controles::negrita(c);
        c->move(24, y);
        c->adjustSize();
        hints::setHint(c, pista);
        return c;
    };
    Autenticacion = casilla("Autenticacion", QStringLiteral("Autenticación"),
                            QStringLiteral("|Entrar en el servidor con usuario y contraseña"), 58);

    Login = new LineEdit(this);
    Login->setObjectName(QStringLiteral("Login"));
    Login->setGeometry(24, 96, 121, 21);
    hints::setHint(Login, QStringLiteral("|Usuario en el servidor; vacío: el ID Usuario"));
    Label3->setBuddy(Login);

    Clave = new QLineEdit(this);
    Clave->setObjectName(QStringLiteral("Clave"));
    Clave->setEchoMode(QLineEdit::Password);
    Clave->setGeometry(160, 96, 121, 21);
    hints::setHint(Clave, QStringLiteral("|Contraseña; vacía: se pide al enviar"));
    Label4->setBuddy(Clave);

    Recordar = casilla("Recordar", QStringLiteral("Recordar contraseña"),
                       QStringLiteral("|Guardar la contraseña en el llavero del escritorio"), 122);

    auto boton = [this](const char *nombre, const QString &texto, QStyle::StandardPixmap icono,
                        int x) {
        return controles::botonDialogo(this, nombre, texto, icono, QRect(x, 152, 81, 25));
    };
    BitBtn1 = boton("BitBtn1", QStringLiteral("Aceptar"), QStyle::SP_DialogOkButton, 64);
    BitBtn2 = boton("BitBtn2", QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton, 160);

    setTabOrder(Seguridad, Puerto);
    setTabOrder(Puerto, Autenticacion);
    setTabOrder(Autenticacion, Login);
    setTabOrder(Login, Clave);
    setTabOrder(Clave, Recordar);
    setTabOrder(Recordar, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    // Starts the dialog on the first control of the tab order set above.
    Seguridad->setFocus();
}

void TVSeguridad::mostrar(const servidor_ini::Ajustes &ajustes)
{
    Seguridad->setCurrentIndex(int(ajustes.seguridad));
    Puerto->setText(QString::number(ajustes.puerto));
    // A port other than the usual one was typed once: it stays when the security changes.
    m_puertoEscrito = ajustes.puerto != servidor_ini::puertoHabitual(ajustes.seguridad);
    Autenticacion->setChecked(ajustes.autenticacion);
    Login->setText(ajustes.login);
    // The hint shows the user ID that BitBtn1Click uses when the login is left empty.
    Login->setPlaceholderText(m_estado.usuario);
    Recordar->setChecked(ajustes.recordar);
    // Called by hand because the toggled signal is not connected yet; it sets the login fields'
    // enabled state to match the loaded value.
    AutenticacionClick();
}

void TVSeguridad::enlazar()
{
    auto h = [this](void (TVSeguridad::*metodo)()) { return guarded(this, metodo); };
    connect(BitBtn1, &QPushButton::clicked, this, h(&TVSeguridad::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, h(&TVSeguridad::BitBtn2Click));
    // activated comes only from a user's choice, not from setCurrentIndex in mostrar.
    connect(Seguridad, qOverload<int>(&QComboBox::activated), this,
            h(&TVSeguridad::SeguridadChange));
    // textEdited comes only from typing, so the usual port that SeguridadChange writes with
    // setText does not count as a port typed.
    connect(Puerto, &QLineEdit::textEdited, this, h(&TVSeguridad::PuertoChange));
    connect(Autenticacion, &QCheckBox::toggled, this, h(&TVSeguridad::AutenticacionClick));
    // Digits only in the port.
    Puerto->setValidator(new QIntValidator(0, 99999, Puerto));

    // Colours each input field as focus enters and leaves it.
    auto *foco = new FocusTracker(this);
    for (QWidget *campo : {static_cast<QWidget *>(Seguridad), static_cast<QWidget *>(Puerto),
                           static_cast<QWidget *>(Login), static_cast<QWidget *>(Clave)})
        foco->watch(
            campo, [campo] { colores::color_entrada(campo); },
            [campo] { colores::color_salida(campo); });
}

void TVSeguridad::centrar()
{
    controles::centrarEnPantalla(this, &m_padre);
}

bool TVSeguridad::event(QEvent *e)
{
    // Repaints the background each time the dialog becomes the active window.
    if (e->type() == QEvent::WindowActivate)
        runHandler(this, [this] { FormActivate(); });
    return QDialog::event(e);
}

void TVSeguridad::keyPressEvent(QKeyEvent *e)
{
    // Esc presses Cancelar; Enter finds no default button.
    if (e->matches(QKeySequence::Cancel)) {
        // click() emits clicked, so Esc goes through the same guarded handler as the button.
        BitBtn2->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- handlers

void TVSeguridad::FormActivate()
{
    colores::pintarFondo(this, m_color);
}

void TVSeguridad::SeguridadChange()
{
    // Once the user has typed a port, changing the security leaves it as it is.
    if (!m_puertoEscrito)
        Puerto->setText(QString::number(
            servidor_ini::puertoHabitual(servidor_ini::Seguridad(Seguridad->currentIndex()))));
}

void TVSeguridad::PuertoChange()
{
    m_puertoEscrito = true;
}

void TVSeguridad::AutenticacionClick()
{
    const bool activa = Autenticacion->isChecked();
    // Disabled fields keep their values; BitBtn1Click still reads Login and Recordar whether or
    // not authentication is ticked.
    for (QWidget *control : {static_cast<QWidget *>(Label3), static_cast<QWidget *>(Login),
                             static_cast<QWidget *>(Label4), static_cast<QWidget *>(Clave),
                             static_cast<QWidget *>(Recordar)})
        control->setEnabled(activa);
}

void TVSeguridad::BitBtn1Click()
{
    servidor_ini::Ajustes ajustes;
    bool numero = false;
    const int puerto = Puerto->text().toInt(&numero);
    // Empty or non-numeric text leaves numero false. The validator lets through 0 and values up to
    // 99999, so "0" or "70000" are caught here and focus returns to the port.
    if (!numero || puerto < 1 || puerto > 65535) {
        boxes::notice(this, QStringLiteral("El puerto debe ser un número de 1 a 65535"));
        Puerto->setFocus();
        return;
    }
    ajustes.puerto = quint16(puerto);
    ajustes.seguridad = servidor_ini::Seguridad(Seguridad->currentIndex());
    ajustes.autenticacion = Autenticacion->isChecked();
    ajustes.login = Login->text();
    ajustes.recordar = Recordar->isChecked();
    // A password never goes out in the clear.
    if (ajustes.autenticacion && ajustes.seguridad == servidor_ini::Seguridad::Ninguna) {
        // The check comes before grabar, so nothing is written while the combination is refused.
        boxes::notice(this, SmtpClient::kAuthNeedsTls);
        Seguridad->setFocus();
        return;
    }
    try {
        // The file is written first; if that fails, the keyring and the password are left
        // untouched and the dialog stays open.
        servidor_ini::grabar(m_ruta, ajustes);
    } catch (const Error &e) {
        boxes::notice(this, e.text());
        return;
    }

    const QString servidor = m_estado.servidor;
    // Same rule as the file: an empty login means the user ID.
    const QString login = ajustes.login.isEmpty() ? m_estado.usuario : ajustes.login;
    Contrasenas &contrasenas = m_contrasenas;
    // Ticked before and unticked now: the remembered password is taken out of the keyring for the
    // current server and login.
    if (m_leidos.recordar && !ajustes.recordar)
        contrasenas.quitarDelLlavero(servidor, login);
    const QString clave = Clave->text();
    // The field is emptied once its text is taken, so the password does not stay in the widget.
    Clave->clear();
    // An empty field leaves any stored password as it is. A failed keyring store only gives a
    // notice; the settings are already written and the dialog still closes.
    if (ajustes.autenticacion && !clave.isEmpty() &&
        !contrasenas.poner(servidor, login, clave, ajustes.recordar))
        boxes::notice(this, QStringLiteral("El llavero del escritorio no ha guardado la "
                                           "contraseña: se pedirá una vez en cada ejecución."));
    close();
}

void TVSeguridad::BitBtn2Click()
{
    close();
}

} // namespace pulsara
