/*
 * Builds and runs the main compose window: the constructor starts reading the phone book on
 * another thread, makes the controls, menus and connections, and then runs FormCreate, which loads
 * the settings and counts the stored messages. Every slot is wrapped by guarded or runHandler, and
 * the operator chosen in the combo box drives the recipient label, the character counter and
 * whether storing is allowed. Closing goes from closeEvent to FormCloseQuery, which saves both
 * data files and asks about scheduled messages and sends in progress. A close requested while a
 * handler is still running is put off, and the guard's idle callback closes the window once that
 * handler has returned.
 */
#include "app/TVPrincipal.h"

#include "core/Operadores.h"
#include "app/TVModulos.h"
#include "modem/PartesSms.h"
#include "phonebook/Listin.h"
#include "platform/Files.h"
#include "platform/HandlerGuard.h"
#include "platform/TextEdits.h"
#include "security/Contrasenas.h"
#include "settings/ArchivoSms.h"
#include "shell/Colores.h"
#include "shell/Controles.h"
#include "shell/FocusTracker.h"
#include "shell/HintTracker.h"
#include "shell/Hints.h"
#include "shell/Imagenes.h"
#include "shell/TrayIcon.h"
#include "store/Almacen.h"
#include "store/Lote.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

namespace pulsara
{

namespace
{

// The client area is fixed at 384 by 217: the toolbar takes its top 29 pixels and the status bar
// the last 19, from y 198 (198 + 19 = 217).
constexpr int kAnchoCliente = 384;
constexpr int kAltoCliente = 217;

} // namespace

TVPrincipal::TVPrincipal(Contrasenas &contrasenas, const QString &carpeta, OpcionesEnvio envio)
    : m_carpeta(carpeta), m_listin(std::make_unique<Listin>()), m_color(colores::kFondoInicial),
      m_opcionesEnvio(std::move(envio)), m_lote(*this, *this, m_estado, m_opcionesEnvio.tiempos),
      m_clienteModem(m_opcionesEnvio.tiemposModem), m_contrasenas(contrasenas),
      m_planificador(QDir(carpeta).filePath(programados::kFichero), m_opcionesEnvio.reloj)
{
    // The phone book file is read while the controls are made; the start-up handler takes
    // the list, and the error if there was one, where it reads the phone book.
    m_lectura = std::async(std::launch::async, [ruta = rutaDe(listin::kFichero)] {
        // The pointer always holds a list, even when loading fails. Any exception, of whatever
        // type, is stored instead of escaping the thread, so it can be rethrown where the result
        // is taken.
        ListinLeido leido{std::make_unique<Listin>(), nullptr};
        try {
            leido.listin->cargar(ruta);
        } catch (...) {
            leido.error = std::current_exception();
        }
        return leido;
    });
    setObjectName(QStringLiteral("VPrincipal"));
    setWindowTitle(QStringLiteral("Pulsara"));
    setWindowIcon(imagenes::icono(QStringLiteral(":/icons/pulsara.png")));
    // Without a maximise button; together with the fixed-size layout below, the window keeps the
    // size it was laid out for.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    crearControles();
    crearMenus();
    enlazar();
    // While the keyring is waited for, the status bar says so.
    connect(&m_contrasenas, &Contrasenas::estado, this, [this](const QString &texto) {
        if (conBarraDeEstado())
            setPanel(0, texto);
    });
    colores::pintarFondo(this, m_color);
    // The window follows its layout's size hint and cannot be resized: the fixed client area plus
    // the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A save cut short by a crash or a kill may have left its temporary file beside the data.
    removeLeftoverTemporaries(m_carpeta, {archivo_sms::kFichero, listin::kFichero,
                                          almacen::kFichero, almacen::kTemporal});

    // A file that cannot be read at the start is named under the error's text.
    const auto crear = [this] { FormCreate(); };
    // FormCreate runs last because it fills the controls and uses the connections made above.
    runHandler(this, crear, ErrorFile::Named);
}

TVPrincipal::~TVPrincipal()
{
    // The idle callback captures this; cleared first, the guard cannot call it once this window is
    // destroyed.
    HandlerGuard::setIdleCallback({});
    // The controls go after this destructor; nothing they report may reach the handlers
    // of a window that is half gone.
    delete m_foco;
    // These trackers are deleted here, before the controls they watch, so none of them calls a
    // handler of this window while the window is being destroyed.
    delete m_hints;
    // Cuts every connection from a child to this window, so a child destroyed after this
    // destructor cannot call its slots.
    for (QObject *hijo : findChildren<QObject *>())
        QObject::disconnect(hijo, nullptr, this, nullptr);
}

void TVPrincipal::setModulos(TVModulos *modulos)
{
    m_modulos = modulos;
}

void TVPrincipal::setListaOculta(std::function<TVLista *()> hacer)
{
    m_listaOculta = std::move(hacer);
}

QString TVPrincipal::rutaDe(const QString &fichero) const
{
    // With folder "/datos" and file "f" the result is "/datos/f"; QDir::filePath returns an
    // absolute name unchanged.
    return QDir(m_carpeta).filePath(fichero);
}

void TVPrincipal::crearControles()
{
    auto *cliente = new QWidget(this);
    cliente->setObjectName(QStringLiteral("cliente"));
    cliente->setFixedSize(kAnchoCliente, kAltoCliente);
    setCentralWidget(cliente);

    Barra1 = new QToolBar(cliente);
    Barra1->setObjectName(QStringLiteral("Barra1"));
    // The four buttons below fill the width exactly: x 0, 97, 193 and 289, widths 97, 96, 96 and
    // 95, and 289 + 95 = 384.
    Barra1->setGeometry(0, 0, kAnchoCliente, 29);
    Barra1->setMovable(false);
    Barra1->setFloatable(false);
    auto boton = [this](const char *nombre, const QString &texto, const QString &pista,
                        const QIcon &icono, int x, int ancho) {
        return controles::botonBarra(Barra1, nombre, texto, pista, icono, x, ancho);
    };
    Boton1 =
        boton("Boton1", QStringLiteral("Config."), QStringLiteral("|Configuración del Programa"),
              imagenes::glifo(QStringLiteral("config")), 0, 97);
    Boton2 = boton("Boton2", QStringLiteral("Enviar"), QStringLiteral("|Enviar Mensaje"),
                   imagenes::glifo(QStringLiteral("enviar"), true), 97, 96);
    Boton3 = boton("Boton3", QStringLiteral("Enviar Alm."),
                   QStringLiteral("|Enviar mensajes almacenados"),
                   imagenes::glifo(QStringLiteral("enviar-alm"), true), 193, 96);
    Boton5 = boton("Boton5", QStringLiteral("Acerca de..."), QStringLiteral("|Acerca de..."),
                   QIcon(), 289, 95);

    auto etiqueta = [cliente](const char *nombre, const QString &texto, int x, int y) {
        return controles::etiqueta(cliente, nombre, texto, x, y);
    };
    Label2 = etiqueta("Label2", QStringLiteral("Compañia"), 8, 40);
    Label1 = etiqueta("Label1", operadores::kEtiquetaCorreo, 8, 96);
    Label3 = etiqueta("Label3", QStringLiteral("Mensaje"), 144, 40);

    // The first entry is the "no operator" text, the one FormCreate shows when the settings leave
    // the box empty.
    Combo = controles::cajaCompania(cliente, "Combo",
                                    {operadores::kSinCompania, QStringLiteral("MoviStar"),
                                     QStringLiteral("Airtel"), QStringLiteral("AmenaPolis")});
    Combo->setGeometry(8, 64, 121, 21);
    hints::setHint(Combo, QStringLiteral("|Compañia de Telefono Movil"));
    Label2->setBuddy(Combo);

    Edit1 = new LineEdit(cliente);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 120, 121, 21);
    hints::setHint(Edit1, QStringLiteral("|Correo electronico del destinatario"));
    Label1->setBuddy(Edit1);

    Memo1 = new MemoEdit(cliente);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(144, 64, 233, 81);
    hints::setHint(Memo1, QStringLiteral("|Cuerpo del Mensaje"));
    Label3->setBuddy(Memo1);

    auto botonImagen = [cliente](const char *nombre, const QString &texto, const QString &pista,
                                 const QIcon &icono, int x, int ancho) {
        auto *b = new QPushButton(icono, texto, cliente);
        b->setObjectName(QLatin1String(nombre));
        controles::negrita(b);
        b->setGeometry(x, 160, ancho, 25);
        b->setAutoDefault(false);
        hints::setHint(b, pista);
        return b;
    };
    // The three buttons share y 160 and are not auto-default, so Enter in the window does not
    // press them on its own.
    lista = botonImagen("lista", QStringLiteral("Listín"), QStringLiteral("|Listín telefonico"),
                        imagenes::glifo(QStringLiteral("listin")), 32, 89);
    Almacenar =
        botonImagen("Almacenar", QStringLiteral("Almacenar"), QStringLiteral("|Almacenar mensaje"),
                    imagenes::glifo(QStringLiteral("almacenar"), true), 142, 91);
    Borrar = botonImagen("Borrar", QStringLiteral("Borrar"), QStringLiteral("|Borrar el mensaje"),
                         imagenes::glifo(QStringLiteral("borrar")), 256, 89);

    // The Tab order skips the toolbar: operator, recipient, message, then Almacenar, Borrar and
    // lista.
    setTabOrder(Combo, Edit1);
    setTabOrder(Edit1, Memo1);
    setTabOrder(Memo1, Almacenar);
    setTabOrder(Almacenar, Borrar);
    setTabOrder(Borrar, lista);

    StatusBar = new QStatusBar(cliente);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setGeometry(0, 198, kAnchoCliente, 19);
    // Panel 0 keeps 255 pixels and panel 1 takes what is left, stretch 1.
    m_panel0 = new controles::Panel(StatusBar);
    m_panel0->setObjectName(QStringLiteral("Panel0"));
    m_panel0->setFixedWidth(255);
    m_panel1 = new controles::Panel(StatusBar);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    // A label is read by its text: the handles go in the descriptions.
    m_panel0->setAccessibleDescription(QStringLiteral("Estado"));
    m_panel1->setAccessibleDescription(QStringLiteral("Progreso"));
    for (QLabel *p : {m_panel0, m_panel1}) {
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Sunken);
        // Plain text, so a status string that looks like markup is shown just as it is.
        p->setTextFormat(Qt::PlainText);
        p->setContentsMargins(2, 0, 2, 0);
    }
    StatusBar->addWidget(m_panel0);
    StatusBar->addWidget(m_panel1, 1);

    // The operator box has the focus when the window first shows.
    Combo->setFocus();
}

void TVPrincipal::crearMenus()
{
    Menuprincipal = menuBar();
    Menuprincipal->setObjectName(QStringLiteral("Menuprincipal"));
    auto item = [](QMenu *menu, const char *nombre, const QString &texto, const QIcon &icono) {
        QAction *a = menu->addAction(icono, texto);
        a->setObjectName(QLatin1String(nombre));
        a->setIconVisibleInMenu(true);
        return a;
    };
    QMenu *mensaje = Menuprincipal->addMenu(QStringLiteral("&Mensaje"));
    mensaje->setObjectName(QStringLiteral("Mensaje1"));
    MEM = item(mensaje, "MEM", QStringLiteral("Enviar Mensaje"), imagenes::imagen(1));
    MEMA =
        item(mensaje, "MEMA", QStringLiteral("Enviar Mensajes Almacenados"), imagenes::imagen(0));
    mensaje->addSeparator();
    MAM = item(mensaje, "MAM", QStringLiteral("Almacenar Mensajes"), imagenes::imagen(4));
    mensaje->addSeparator();
    MEnviarMasTarde =
        item(mensaje, "MEnviarMasTarde", QStringLiteral("Enviar más tarde..."), QIcon());
    MProgramados = item(mensaje, "MProgramados", QStringLiteral("Mensajes programados"), QIcon());
    mensaje->addSeparator();
    MEdicion =
        item(mensaje, "MEdicion", QStringLiteral("Editar/Borrar Mensajes Almacenados"), QIcon());
    mensaje->addSeparator();
    // On only while a send runs; Esc in the window does the same.
    MDetener = item(mensaje, "MDetener", QStringLiteral("Detener el envío"), QIcon());
    // The shortcut acts anywhere in this window but only while the action is enabled, which it is
    // not at start.
    MDetener->setShortcut(QKeySequence(Qt::Key_Escape));
    MDetener->setShortcutContext(Qt::WindowShortcut);
    MDetener->setEnabled(false);

    QMenu *utilidades = Menuprincipal->addMenu(QStringLiteral("&Utilidades"));
    utilidades->setObjectName(QStringLiteral("Utilidades1"));
    MListin = item(utilidades, "MListin", QStringLiteral("Listín Telefonico"), imagenes::imagen(3));
    ColorFondo1 = item(utilidades, "ColorFondo1", QStringLiteral("Color Fondo"),
                       imagenes::icono(QStringLiteral(":/menu/color-fondo.png")));
    // The settings dialog from the keyboard too: the toolbar's "Config." takes no focus.
    Configuracion1 =
        item(utilidades, "Configuracion1", QStringLiteral("Configuración..."), QIcon());
    Seguridad1 = item(utilidades, "Seguridad1", QStringLiteral("Conexión segura..."), QIcon());
    Modem1 = item(utilidades, "Modem1", QStringLiteral("Vía de envío..."), QIcon());

    QMenu *ayuda = Menuprincipal->addMenu(QStringLiteral("&Ayuda"));
    ayuda->setObjectName(QStringLiteral("Ayuda1"));
    Leame1 = item(ayuda, "Leame1", QStringLiteral("Leame"), QIcon());
    ayuda->addSeparator();
    Acercade1 = item(ayuda, "Acercade1", QStringLiteral("Acerca de..."), QIcon());

    Popup = new QMenu(this);
    Popup->setObjectName(QStringLiteral("Popup"));
    EMA = item(Popup, "EMA", QStringLiteral("Enviar Mensajes Alm."), imagenes::imagen(0));
    EDetener = item(Popup, "EDetener", QStringLiteral("Detener el envío"), QIcon());
    EDetener->setEnabled(false);
    Popup->addSeparator();
    Salir = item(Popup, "Salir", QStringLiteral("Salir"), QIcon());

    // Made with the options' timings but not shown yet: mostrarIcono shows it later.
    icono = new TrayIcon(m_opcionesEnvio.tiempos, this);
    icono->setObjectName(QStringLiteral("icono"));
    icono->setContextMenu(Popup);
}

void TVPrincipal::enlazar()
{
    // Every handler runs through the guard, which shows what it does not catch.
    auto h = [this](void (TVPrincipal::*metodo)()) { return guarded(this, metodo); };
    connect(Boton1, &QToolButton::clicked, this, h(&TVPrincipal::Boton1Click));
    connect(Boton2, &QToolButton::clicked, this, h(&TVPrincipal::Boton2Click));
    connect(MEM, &QAction::triggered, this, h(&TVPrincipal::Boton2Click));
    connect(lista, &QPushButton::clicked, this, h(&TVPrincipal::listaClick));
    connect(MListin, &QAction::triggered, this, h(&TVPrincipal::listaClick));
    connect(Borrar, &QPushButton::clicked, this, h(&TVPrincipal::BorrarClick));
    connect(Almacenar, &QPushButton::clicked, this, h(&TVPrincipal::AlmacenarClick));
    connect(MAM, &QAction::triggered, this, h(&TVPrincipal::AlmacenarClick));
    connect(Boton3, &QToolButton::clicked, this, h(&TVPrincipal::Boton3Click));
    connect(MEMA, &QAction::triggered, this, h(&TVPrincipal::Boton3Click));
    connect(EMA, &QAction::triggered, this, h(&TVPrincipal::Boton3Click));
    connect(MEdicion, &QAction::triggered, this, h(&TVPrincipal::MEdicionClick));
    connect(MDetener, &QAction::triggered, this, h(&TVPrincipal::detenerEnvio));
    connect(MEnviarMasTarde, &QAction::triggered, this, h(&TVPrincipal::EnviarMasTardeClick));
    connect(MProgramados, &QAction::triggered, this, h(&TVPrincipal::ProgramadosClick));
    connect(EDetener, &QAction::triggered, this, h(&TVPrincipal::detenerEnvio));
    connect(ColorFondo1, &QAction::triggered, this, h(&TVPrincipal::ColorFondo1Click));
    connect(Configuracion1, &QAction::triggered, this, h(&TVPrincipal::Boton1Click));
    connect(Seguridad1, &QAction::triggered, this, h(&TVPrincipal::Seguridad1Click));
    connect(Modem1, &QAction::triggered, this, h(&TVPrincipal::ModemClick));
    connect(Salir, &QAction::triggered, this, h(&TVPrincipal::SalirClick));
    connect(Leame1, &QAction::triggered, this, h(&TVPrincipal::Leame1Click));
    connect(Boton5, &QToolButton::clicked, this, h(&TVPrincipal::Boton5Click));
    connect(Acercade1, &QAction::triggered, this, h(&TVPrincipal::Boton5Click));
    connect(icono, &TrayIcon::doubleClicked, this, h(&TVPrincipal::iconoDblClick));
    // Single shot: each start fires revisarProgramados once.
    m_temporizadorProgramados = new QTimer(this);
    m_temporizadorProgramados->setObjectName(QStringLiteral("TemporizadorProgramados"));
    m_temporizadorProgramados->setSingleShot(true);
    connect(m_temporizadorProgramados, &QTimer::timeout, this, h(&TVPrincipal::revisarProgramados));

    // editTextChanged fires for typed text and for setEditText too, except under the signal
    // blocker in ponerCompania.
    connect(Combo, &QComboBox::editTextChanged, this, h(&TVPrincipal::ComboChange));
    connect(Combo, qOverload<int>(&QComboBox::activated), this, h(&TVPrincipal::ComboClick));
    connect(Memo1, &QPlainTextEdit::textChanged, this, h(&TVPrincipal::Memo1Change));

    m_foco = new FocusTracker(this);
    // Each watched control gets a pair of handlers: one when it gains the focus, one when it loses
    // it.
    m_foco->watch(Combo, h(&TVPrincipal::ComboEnter), h(&TVPrincipal::ComboExit));
    m_foco->watch(Edit1, h(&TVPrincipal::Edit1Enter), h(&TVPrincipal::Edit1Exit));
    m_foco->watch(Memo1, h(&TVPrincipal::Memo1Enter), h(&TVPrincipal::Memo1Exit));

    // Keys typed into Edit1 go through eventFilter first, where Edit1KeyPress may drop them.
    Edit1->installEventFilter(this);
    controles::filtrarPegado(Edit1, Label1);
    // Typed keys reach the operator box itself, which hands them on to its line edit
    // directly, past any filter there; keys sent to the line edit pass its own filter.
    Combo->installEventFilter(this);
    Combo->lineEdit()->installEventFilter(this);
    Memo1->installEventFilter(this);

    // A close put off while a handler ran is done here, once, when the guard is idle. The
    // confirmed flag lets closeEvent accept it without asking again, and the zero-delay timer
    // closes from the event loop rather than from inside the guard.
    HandlerGuard::setIdleCallback([this] {
        if (m_cierrePendiente) {
            m_cierrePendiente = false;
            m_cierreConfirmado = true;
            QTimer::singleShot(0, this, &QWidget::close);
        }
    });
}

// ---------------------------------------------------------------- start-up and shutdown

void TVPrincipal::FormCreate()
{
    // Order matters: the settings are read before conf applies them, the operator fallback comes
    // after both, and the stored count comes last.
    m_estado.saliendo = false;
    aviso_visto = false;
    m_hints = new HintTracker(this);
    connect(m_hints, &HintTracker::hintChanged, this, &TVPrincipal::StatusBarHint);
    lee_sms();
    lee_modem();
    conf();
    // Only when nothing set an operator; ponerCompania changes the text without firing
    // ComboChange.
    if (Combo->currentText().isEmpty())
        ponerCompania(operadores::kSinCompania);
    setWindowTitle(QStringLiteral("Pulsara V4.5"));
    poner_lista();
    contarAlmacenados();
}

void TVPrincipal::contarAlmacenados()
{
    // The store is recovered with its temporary file first, so the count reads it as recovered.
    lote::recuperar(rutaDe(almacen::kFichero), rutaDe(almacen::kTemporal));
    const std::optional<int> cuenta = almacen::contar(rutaDe(almacen::kFichero));
    // No count at all means 0 messages and the three send-stored commands off. A count of 0 still
    // turns them on, since has_value is true.
    almacenados = cuenta.value_or(0);
    ponerEnvioAlmacenado(cuenta.has_value());
}

void TVPrincipal::ponerEnvioAlmacenado(bool activo)
{
    Boton3->setEnabled(activo);
    MEMA->setEnabled(activo);
    EMA->setEnabled(activo);
}

void TVPrincipal::apagarEnvioAlmacenado()
{
    Boton3->setEnabled(false);
    MEMA->setEnabled(false);
}

bool TVPrincipal::grabarAlCerrar(const std::function<void()> &grabar, const QString &que,
                                 const QString &fichero)
{
    QString motivo;
    try {
        // Only Error is caught here; any other exception goes on to the caller.
        grabar();
        return true;
    } catch (const Error &e) {
        motivo = e.text();
    }
    const auto respuesta = boxes::show(
        this,
        QStringLiteral("No se ha podido grabar %1 en \"%2\" (%3). ¿Quieres salir del programa "
                       "sin grabarlo?")
            .arg(que, fichero, motivo),
        QStringLiteral("Información del programa"), QMessageBox::Warning,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // No is the default: only an explicit Yes lets the program close without saving.
    return respuesta == QMessageBox::Yes;
}

void TVPrincipal::FormCloseQuery(bool &canClose)
{
    // A file that cannot be saved never keeps the user in: he is told, and chooses.
    if (!grabarAlCerrar([this] { salvar_lista(); }, QStringLiteral("el listín telefónico"),
                        listin::kFichero) ||
        !grabarAlCerrar([this] { escribir_sms(); }, QStringLiteral("la configuración"),
                        archivo_sms::kFichero)) {
        // The phone book is saved first; if the user stays, the settings are not tried.
        canClose = false;
        return;
    }
    // Scheduled messages go only while the program runs.
    if (const int cuantas = m_planificador.cuantas(); cuantas > 0) {
        const auto respuesta = boxes::show(
            this, kSalirConProgramados.arg(cuantas), QStringLiteral("Información del programa"),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (respuesta != QMessageBox::Yes) {
            canClose = false;
            return;
        }
    }
    // Messages are going out over a connection (the mail server's, or the modem's while its
    // route is open): the user is asked first. The web form has none.
    const bool conexion =
        m_modulos && (m_modulos->conectado() || (m_rutaEnCurso && m_rutaEnCurso->abierta() &&
                                                 m_rutaEnCurso->llevaRegistro()));
    // The mail client counts while it is connected; the open route counts only when it keeps a
    // record.
    if (conexion) {
        const auto respuesta = boxes::show(
            this, QStringLiteral("Estoy enviando mensajes, ¿De verdad quieres Salir del Programa?"),
            QStringLiteral("Información del programa"), QMessageBox::Information,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (respuesta != QMessageBox::Yes) {
            canClose = false;
            return;
        }
        // Set only once the user accepted leaving while messages were going out.
        m_estado.saliendo = true;
    }
    // A batch's pauses are not waited for.
    if (m_enviandoLote)
        m_lote.salir();
    // The quit is confirmed: no notice holds it up any more.
    boxes::quitting(this);
    // The message in hand may finish; a server, modem or gateway that does not answer is
    // not waited for.
    if (conexion || m_rutaEnCurso)
        QTimer::singleShot(kGraciaSalidaMs, this, [this] {
            // After kGraciaSalidaMs the route is stopped if it is still running; a route that has
            // ended by then is left alone.
            if (m_rutaEnCurso)
                detenerEnvio();
        });
}

void TVPrincipal::closeEvent(QCloseEvent *event)
{
    // The second close, from the idle callback or after an accepted query, passes with no more
    // questions.
    if (m_cierreConfirmado) {
        event->accept();
        return;
    }
    // A command may be waiting on the network below this close request; its nested loops
    // must unwind before the window goes.
    const bool ocupado = HandlerGuard::depth() > 0;
    bool puede = false;
    runHandler(this, [&] {
        // If FormCloseQuery throws, puede stays false and the close is refused.
        bool p = true;
        FormCloseQuery(p);
        puede = p;
    });
    if (!puede) {
        event->ignore();
        return;
    }
    if (ocupado) {
        // The answers are kept: the idle callback closes the window once the outer handler has
        // returned.
        m_cierrePendiente = true;
        event->ignore();
        return;
    }
    m_cierreConfirmado = true;
    event->accept();
}

// ---------------------------------------------------------------- status bar and frame

void TVPrincipal::setPanel(int index, const QString &text)
{
    // Hints go to escribirPanel directly, so hovering is not announced; only texts written while a
    // send runs are.
    escribirPanel(index, text);
    // What a send tells as it goes, its end and a stop are said to a screen reader too.
    if (m_enviando)
        controles::anunciar(StatusBar, text);
}

void TVPrincipal::escribirPanel(int index, const QString &text)
{
    (index == 0 ? m_panel0 : m_panel1)->escribir(text);
    emit panelEscrito(index, text);
}

QString TVPrincipal::panel(int index) const
{
    return (index == 0 ? m_panel0 : m_panel1)->text();
}

void TVPrincipal::mostrarIcono()
{
    icono->show();
}

void TVPrincipal::setColor(qint32 valor)
{
    m_color = valor;
    colores::pintarFondo(this, valor);
}

void TVPrincipal::StatusBarHint(const QString &hint)
{
    escribirPanel(0, hint);
}

void TVPrincipal::ColorFondo1Click()
{
    // Without the data module there is no dialog and nothing happens.
    QColorDialog *dialogo = m_modulos ? m_modulos->color() : nullptr;
    if (!dialogo)
        return;
    // Opens at the last accepted colour; a cancel leaves both that colour and the background
    // unchanged.
    dialogo->setCurrentColor(m_modulos->colorAceptado);
    if (dialogo->exec() != QDialog::Accepted)
        return;
    m_modulos->colorAceptado = dialogo->selectedColor();
    setColor(colores::desdeQColor(m_modulos->colorAceptado));
}

void TVPrincipal::iconoDblClick()
{
    // A window hidden to the tray or minimised comes back before it is raised; an open modal
    // dialog is then brought in front of it.
    if (isHidden() || isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

void TVPrincipal::AppEvents1Minimize()
{
    // Hiding leaves only the tray icon to bring the window back, so hide only where there
    // is a tray to show it. A window manager that minimises a dialog's whole family
    // minimises this window with it: with a dialog open it stays on the taskbar.
    if (QSystemTrayIcon::isSystemTrayAvailable() && !QApplication::activeModalWidget())
        hide();
}

void TVPrincipal::SalirClick()
{
    close();
}

void TVPrincipal::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The hide is put off to the event loop and checked again, so a window restored in between is
    // not hidden.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                runHandler(this, [this] { AppEvents1Minimize(); });
        });
}

// ---------------------------------------------------------------- operator rules

bool TVPrincipal::contruir()
{
    // Returns false with nothing built when the recipient is empty; otherwise the address depends
    // on the operator class.
    if (Edit1->text().isEmpty()) {
        boxes::show(this, QStringLiteral("No hay destinatario"), kInformacion,
                    QMessageBox::Information);
        return false;
    }
    const auto clase = operadores::clasificar(Combo->currentText());
    m_estado.actual.setDestinatario(operadores::direccion(clase, Edit1->text()));
    m_estado.actual.setMensaje(operadores::unirLineas(Memo1->lines()));
    return true;
}

void TVPrincipal::contador()
{
    const auto clase = operadores::clasificar(Combo->currentText());
    // The limit depends on the operator and the sender's mail address; with a limit of 100 and 90
    // characters counted, restantes is 10.
    const int limite = operadores::limite(clase, m_estado.correo_remitente);
    Memo1->setMaxLength(limite);
    m_estado.restantes = limite - operadores::contarCaracteres(Memo1->lines());
    QString texto = operadores::textoContador(m_estado.restantes);
    // A modem, a phone or an SMS gateway server splits a long text into several SMS: the
    // counter says how many.
    if (porSms()) {
        const QString partes = partes_sms::textoPartes(operadores::unirLineas(Memo1->lines()));
        // An empty parts text adds nothing, so the counter shows no bracket.
        if (!partes.isEmpty())
            texto += QStringLiteral(" (") + partes + QLatin1Char(')');
    }
    setPanel(1, texto);
}

void TVPrincipal::Edit1KeyPress(QChar &key)
{
    // Typing a recipient by hand ends the phone book choice, so the status rotation no longer says
    // "Mensaje para".
    de_listin = 0;
    controles::filtrarDestino(Edit1, Label1->text(), key);
}

// ---------------------------------------------------------------- compose panel

void TVPrincipal::relabel()
{
    const auto clase = operadores::clasificar(Combo->currentText());
    hints::setHint(Edit1, operadores::pistaDestinatario(clase));
    Label1->setText(operadores::etiquetaDestinatario(clase));
    Label1->adjustSize();
    if (m_hints)
        m_hints->update();
}

void TVPrincipal::interruptorAlmacenar()
{
    // AmenaPolis messages cannot be stored: the button and the menu item go off together, and back
    // on for any other operator.
    const bool amena =
        operadores::clasificar(Combo->currentText()) == operadores::Clase::AmenaPolis;
    Almacenar->setEnabled(!amena);
    MAM->setEnabled(!amena);
}

void TVPrincipal::ComboChange()
{
    relabel();
    interruptorAlmacenar();
}

void TVPrincipal::ComboEnter()
{
    colores::color_entrada(Combo);
    // Refreshes the label, hint and store switch, since the text may have changed while the box
    // had no focus.
    ComboChange();
}

void TVPrincipal::ComboExit()
{
    colores::color_salida(Combo);
}

void TVPrincipal::ComboClick()
{
    de_listin = 0;
}

void TVPrincipal::ComboKeyPress(QChar &)
{
    de_listin = 0;
}

void TVPrincipal::Edit1Enter()
{
    colores::color_entrada(Edit1);
}

void TVPrincipal::Edit1Exit()
{
    colores::color_salida(Edit1);
}

void TVPrincipal::Memo1Enter()
{
    colores::color_entrada(Memo1);
    contador();
}

void TVPrincipal::Memo1Change()
{
    contador();
}

void TVPrincipal::Memo1KeyDown()
{
    contador();
}

void TVPrincipal::Memo1Exit()
{
    colores::color_salida(Memo1);
}

void TVPrincipal::BorrarClick()
{
    Edit1->clear();
    Memo1->clear();
    // The counter is recomputed at once for the now empty message.
    contador();
    Edit1->setFocus(Qt::OtherFocusReason);
}

void TVPrincipal::ponerCompania(const QString &texto)
{
    // Signals are blocked, so neither relabel nor the store switch runs for this change.
    const QSignalBlocker bloqueo(Combo);
    Combo->setCurrentIndex(-1);
    Combo->setEditText(texto);
}

bool TVPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled; all other events go on to the base class.
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto *tecla = static_cast<QKeyEvent *>(event);
    if (watched == Memo1) {
        // The counter runs before the memo takes the key, and the key is never eaten; textChanged
        // counts again afterwards.
        runHandler(this, [this] { Memo1KeyDown(); });
        return false;
    }
    // Keys with no typed character, arrows for instance, pass untouched.
    const auto c = typedCharacter(tecla);
    // Tab moves the focus: nothing is typed into the box.
    if (!c || *c == QLatin1Char('\t'))
        return false;
    // Copied so the handler can null it; a null key is reported as handled and never reaches the
    // control.
    QChar key = *c;
    if (watched == Edit1)
        runHandler(this, [&] { Edit1KeyPress(key); });
    else if (watched == Combo || watched == Combo->lineEdit())
        runHandler(this, [&] { ComboKeyPress(key); });
    // A handler drops a character by making it null.
    return key.isNull();
}

} // namespace pulsara
