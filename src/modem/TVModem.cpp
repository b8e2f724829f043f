/*
 * Dialog that picks the way out for MoviStar, Airtel and AmenaPolis messages: four radio buttons
 * switch a stacked page whose index is int(Via). The modem and phone lists are read the first time
 * their page shows, then again only through their "Actualizar" buttons. The server page and the
 * prefix are plain fields. "Aceptar" validates the fields, writes the server file (only for the
 * server way) and then "modem.ini", stores any password in the keychain and accepts; m_ajustes and
 * m_servidor keep what was read until every write has succeeded.
 */
#include "modem/TVModem.h"

#include "platform/Error.h"
#include "platform/HandlerGuard.h"
#include "platform/MessageBoxes.h"
#include "platform/TextEdits.h"
#include "security/Contrasenas.h"
#include "shell/Colores.h"
#include "shell/Controles.h"
#include "shell/FocusTracker.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

namespace pulsara
{

namespace
{

// Every control below is placed at absolute coordinates within this fixed size.
constexpr int kAncho = 468;
constexpr int kAlto = 312;

using archivo_modem::Via;

// A read-only table whose rows are whole records, one selectable at a time; mostrar and
// mostrarTelefonos fill it.
QTableWidget *lista(QWidget *parent, const char *nombre, const QStringList &columnas,
                    const QRect &lugar, const QString &titulo)
{
    auto *t = new QTableWidget(0, int(columnas.size()), parent);
    t->setObjectName(QLatin1String(nombre));
    t->setHorizontalHeaderLabels(columnas);
    t->setGeometry(lugar);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setTabKeyNavigation(false);
    t->verticalHeader()->hide();
    // The columns fit the list; a long name is elided in its cell, not scrolled to.
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAccessibleName(titulo);
    return t;
}

// An empty list has nothing to show the focus on: it takes none, and hands it to its
// "Actualizar", the one thing left to do about it.
void focoDeLista(QWidget *dialogo, QTableWidget *t, QPushButton *actualizar)
{
    // Whether the list held the focus is noted before its policy changes, so the focus moves only
    // away from a list that had it.
    const bool conFoco = dialogo->focusWidget() == t;
    t->setFocusPolicy(t->rowCount() == 0 ? Qt::NoFocus : Qt::StrongFocus);
    // The button is disabled during a read, so the focus is not handed to it then.
    if (t->rowCount() == 0 && conFoco && actualizar->isEnabled())
        actualizar->setFocus(Qt::OtherFocusReason);
}

} // namespace

// The column order matches the cells mostrar builds for each modem.
const QStringList TVModem::kColumnas{QStringLiteral("Fabricante"), QStringLiteral("Modelo"),
                                     QStringLiteral("Operador"), QStringLiteral("Señal"),
                                     QStringLiteral("Estado")};
const QStringList TVModem::kColumnasTelefono{QStringLiteral("Teléfono"), QStringLiteral("Estado")};
const QString TVModem::kBuscando = QStringLiteral("Buscando módems...");
const QString TVModem::kBuscandoTelefonos = QStringLiteral("Buscando teléfonos...");
const QString TVModem::kNotaTelefono =
    QStringLiteral("El mensaje cuenta como enviado cuando el teléfono lo ha recibido.");

TVModem::TVModem(const QString &carpeta, qint32 color, const ClienteModem &cliente,
                 const ClienteTelefono &telefonos, Contrasenas &contrasenas, QWidget *parent)
    : QDialog(parent), m_carpeta(carpeta), m_cliente(cliente), m_telefonos(telefonos),
      m_contrasenas(contrasenas)
{
    controles::dialogo(this, "VModem", QStringLiteral("Vía de envío"));
    setFixedSize(kAncho, kAlto);
    colores::pintarFondo(this, color);
    crearControles();
    // A damaged file shows what could be read; "Aceptar" writes it sound again.
    const QDir dir(carpeta);
    const archivo_modem::Lectura lectura =
        archivo_modem::leer(dir.filePath(archivo_modem::kFichero));
    m_ajustes = lectura.ajustes;
    // Only the settings are taken from the server file's reading.
    m_servidor = archivo_servidor_sms::leer(dir.filePath(archivo_servidor_sms::kFichero)).ajustes;
    Prefijo->setText(m_ajustes.prefijo);
    Direccion->setText(m_servidor.direccion);
    Usuario->setText(m_servidor.usuario);
    Recordar->setChecked(m_servidor.recordar);
    Remitente->setText(m_servidor.remitente);
    Smsc->setText(m_servidor.smsc);
    // Checking a radio in the empty group fires buttonToggled, which queues a second
    // leerSiHaceFalta beside the constructor's; the read flags make the later call a no-op.
    elegirVia(m_ajustes.via);
    controles::centrarEnPantalla(this, parent);
    FormPlacement1 = new FormPlacement(this, QStringLiteral("modem"));
    FormPlacement1->setObjectName(QStringLiteral("FormPlacement1"));
    // A bus is reached once the dialog shows, so it never waits unseen.
    QTimer::singleShot(0, this, guarded(this, &TVModem::leerSiHaceFalta));
}

void TVModem::crearControles()
{
    Bevel1 = controles::bisel(this, QRect(8, 8, 452, 263));
    Label3 = controles::etiqueta(
        this, "Label3", QStringLiteral("Los SMS de MoviStar, Airtel y AmenaPolis salen por:"), 16,
        14);

    // QButtonGroup is exclusive by default, so at most one way is checked at a time.
    Vias = new QButtonGroup(this);
    auto radio = [this](const char *nombre, const QString &texto, const QRect &lugar,
                        const QString &pista) {
        auto *r = new QRadioButton(texto, this);
        r->setObjectName(QLatin1String(nombre));
        r->setGeometry(lugar);
        hints::setHint(r, pista);
        Vias->addButton(r);
        return r;
    };
    ViaPasarela =
        radio("ViaPasarela", QStringLiteral("Pasarela del operador"), QRect(16, 34, 210, 21),
              QStringLiteral("|Cada mensaje va por la pasarela de su operador"));
    ViaModem = radio("ViaModem", QStringLiteral("Módem"), QRect(236, 34, 216, 21),
                     QStringLiteral("|Los mensajes salen por el módem elegido"));
    ViaTelefono = radio("ViaTelefono", QStringLiteral("Teléfono enlazado (KDE Connect)"),
                        QRect(16, 56, 216, 21),
                        QStringLiteral("|Los mensajes salen por el teléfono enlazado con KDE "
                                       "Connect"));
    ViaServidor =
        radio("ViaServidor", QStringLiteral("Servidor de SMS (Kannel)"), QRect(236, 56, 216, 21),
              QStringLiteral("|Los mensajes salen por un servidor de SMS con la "
                             "interfaz sendsms de Kannel"));

    // Pages are added in the order Pasarela, Modem, Telefono, Servidor, and
    // setCurrentIndex(int(via)) relies on that order matching Via's values.
    Paginas = new QStackedWidget(this);
    Paginas->setObjectName(QStringLiteral("Paginas"));
    Paginas->setGeometry(16, 84, 436, 150);
    auto pagina = [this](const char *nombre) {
        auto *p = new QWidget(Paginas);
        p->setObjectName(QLatin1String(nombre));
        Paginas->addWidget(p);
        return p;
    };
    QWidget *paginaPasarela = pagina("PaginaPasarela");
    Pasarela = new QLabel(QStringLiteral("Cada mensaje va por la pasarela de correo o web de su "
                                         "operador, como siempre."),
                          paginaPasarela);
    Pasarela->setObjectName(QStringLiteral("Pasarela"));
    Pasarela->setWordWrap(true);
    Pasarela->setGeometry(0, 0, 436, 42);
    crearPaginaModem(pagina("PaginaModem"));
    crearPaginaTelefono(pagina("PaginaTelefono"));
    crearPaginaServidor(pagina("PaginaServidor"));

    Label2 = controles::etiqueta(this, "Label2", QStringLiteral("Prefijo internacional"), 16, 244);
    Prefijo = new LineEdit(this);
    Prefijo->setObjectName(QStringLiteral("Prefijo"));
    Prefijo->setGeometry(180, 240, 73, 21);
    // Five characters: a plus sign and four digits.
    Prefijo->setTypingLimit(5);
    // The validator lets partial values through while typing, such as "+" or "34"; on "Aceptar",
    // prefijoValido decides whether they can be kept.
    Prefijo->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\+?[0-9]{0,4}")), Prefijo));
    Prefijo->setAccessibleName(QStringLiteral("Prefijo internacional"));
    hints::setHint(Prefijo, QStringLiteral("|Prefijo que se pone delante del número de "
                                           "teléfono, por ejemplo +34"));
    Label2->setBuddy(Prefijo);

    auto boton = [this](const char *nombre, const QString &texto, QStyle::StandardPixmap icono,
                        int x) {
        return controles::botonDialogo(this, nombre, texto, icono, QRect(x, 279, 81, 25));
    };
    BitBtn1 = boton("BitBtn1", QStringLiteral("Aceptar"), QStyle::SP_DialogOkButton, 144);
    BitBtn2 = boton("BitBtn2", QStringLiteral("Cancelar"), QStyle::SP_DialogCancelButton, 240);

    // Hidden pages are skipped: Tab goes through the ways, the controls of the one shown, the
    // prefix and the buttons.
    const QList<QWidget *> orden{ViaPasarela, ViaModem,  ViaTelefono,         ViaServidor, Modems,
                                 Actualizar,  Telefonos, ActualizarTelefonos, Direccion,   Usuario,
                                 Clave,       Recordar,  Remitente,           Smsc,        Prefijo,
                                 BitBtn1,     BitBtn2};
    // Each pair is chained, from the first way through to "Cancelar".
    for (qsizetype i = 1; i < orden.size(); ++i)
        setTabOrder(orden[i - 1], orden[i]);

    // Each handler is wrapped in guarded before being connected.
    auto h = [this](void (TVModem::*metodo)()) { return guarded(this, metodo); };
    connect(Actualizar, &QPushButton::clicked, this, h(&TVModem::ActualizarClick));
    connect(ActualizarTelefonos, &QPushButton::clicked, this,
            h(&TVModem::ActualizarTelefonosClick));
    connect(BitBtn1, &QPushButton::clicked, this, h(&TVModem::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, h(&TVModem::BitBtn2Click));
    // buttonToggled fires for the button that was unchecked as well as for the one now checked;
    // only the checked one acts.
    connect(Vias, &QButtonGroup::buttonToggled, this, [this](QAbstractButton *, bool activo) {
        if (!activo)
            return;
        Paginas->setCurrentIndex(int(via()));
        // The list is read once the page shows.
        QTimer::singleShot(0, this, guarded(this, &TVModem::leerSiHaceFalta));
    });

    auto *foco = new FocusTracker(this);
    // Each edit changes colour as it gains and loses the focus.
    for (LineEdit *e : {Prefijo, Direccion, Usuario, Clave, Remitente, Smsc})
        foco->watch(
            e, [e] { colores::color_entrada(e); }, [e] { colores::color_salida(e); });
}

void TVModem::crearPaginaModem(QWidget *pagina)
{
    Label1 = controles::etiqueta(pagina, "Label1", QStringLiteral("Módems"), 0, 0);
    Modems = lista(pagina, "Modems", kColumnas, QRect(0, 18, 436, 100), QStringLiteral("Módems"));
    // The first four columns get fixed widths; Estado, the last, stretches to fill the rest.
    Modems->setColumnWidth(0, 96);
    Modems->setColumnWidth(1, 110);
    Modems->setColumnWidth(2, 90);
    Modems->setColumnWidth(3, 46);
    hints::setHint(Modems, QStringLiteral("|Módems que ofrece el servicio de módems del sistema"));
    Label1->setBuddy(Modems);

    Aviso = new QLabel(pagina);
    Aviso->setObjectName(QStringLiteral("Aviso"));
    // Shows the progress of a read, its error or the no-modem text, and is empty after a good
    // read.
    Aviso->setGeometry(0, 122, 340, 21);
    Aviso->setAccessibleDescription(QStringLiteral("Estado de la lista de módems"));

    Actualizar = controles::botonDialogo(pagina, "Actualizar", QStringLiteral("Actualizar"),
                                         QStyle::SP_BrowserReload, QRect(348, 122, 88, 25));
    hints::setHint(Actualizar, QStringLiteral("|Leer de nuevo la lista de módems"));
}

void TVModem::crearPaginaTelefono(QWidget *pagina)
{
    Label4 = controles::etiqueta(pagina, "Label4", QStringLiteral("Teléfonos enlazados"), 0, 0);
    Telefonos = lista(pagina, "Telefonos", kColumnasTelefono, QRect(0, 18, 436, 80),
                      QStringLiteral("Teléfonos enlazados"));
    Telefonos->setColumnWidth(0, 260);
    hints::setHint(Telefonos, QStringLiteral("|Teléfonos enlazados con KDE Connect"));
    Label4->setBuddy(Telefonos);

    AvisoTelefono = new QLabel(pagina);
    AvisoTelefono->setObjectName(QStringLiteral("AvisoTelefono"));
    AvisoTelefono->setGeometry(0, 102, 340, 21);
    AvisoTelefono->setAccessibleDescription(QStringLiteral("Estado de la lista de teléfonos"));

    ActualizarTelefonos =
        controles::botonDialogo(pagina, "ActualizarTelefonos", QStringLiteral("Actualizar"),
                                QStyle::SP_BrowserReload, QRect(348, 102, 88, 25));
    ActualizarTelefonos->setAccessibleName(QStringLiteral("Actualizar los teléfonos"));
    hints::setHint(ActualizarTelefonos, QStringLiteral("|Leer de nuevo la lista de teléfonos"));

    Nota = new QLabel(kNotaTelefono, pagina);
    Nota->setObjectName(QStringLiteral("Nota"));
    Nota->setGeometry(0, 128, 436, 21);
}

void TVModem::crearPaginaServidor(QWidget *pagina)
{
    // Builds a label and its edit on one row; the label sits three pixels lower so that its text
    // lines up with the edit's.
    auto campo = [pagina](const char *etiqueta, const char *nombre, const QString &texto, int y,
                          int ancho, const QString &pista) {
        QLabel *l = controles::etiqueta(pagina, etiqueta, texto, 0, y + 3);
        auto *e = new LineEdit(pagina);
        e->setObjectName(QLatin1String(nombre));
        e->setGeometry(110, y, ancho, 21);
        e->setAccessibleName(texto);
        hints::setHint(e, pista);
        l->setBuddy(e);
        return std::pair{l, e};
    };
    std::tie(Label5, Direccion) =
        campo("Label5", "Direccion", QStringLiteral("Dirección"), 0, 326,
              QStringLiteral("|Dirección de la interfaz sendsms, http o https"));
    std::tie(Label6, Usuario) = campo("Label6", "Usuario", QStringLiteral("Usuario"), 26, 150,
                                      QStringLiteral("|Usuario de sendsms del servidor"));
    std::tie(Label7, Clave) =
        campo("Label7", "Clave", QStringLiteral("Contraseña"), 52, 150,
              QStringLiteral("|Contraseña del usuario; vacía: se pide en el primer envío"));
    // The password is never shown as typed.
    Clave->setEchoMode(QLineEdit::Password);
    Recordar = new QCheckBox(QStringLiteral("Guardar en el llavero"), pagina);
    Recordar->setObjectName(QStringLiteral("Recordar"));
    Recordar->setGeometry(270, 52, 166, 21);
    hints::setHint(Recordar, QStringLiteral("|La contraseña se guarda en el llavero del "
                                            "escritorio, nunca en un fichero"));
    std::tie(Label8, Remitente) = campo("Label8", "Remitente", QStringLiteral("Remitente"), 78, 150,
                                        QStringLiteral("|Remitente que muestra el SMS"));
    std::tie(Label9, Smsc) =
        campo("Label9", "Smsc", QStringLiteral("Centro de SMS"), 104, 150,
              QStringLiteral("|Centro de SMS del servidor; vacío: el que elija el servidor"));
}

// With no radio checked, the way is Pasarela.
Via TVModem::via() const
{
    if (ViaModem->isChecked())
        return Via::Modem;
    if (ViaTelefono->isChecked())
        return Via::Telefono;
    if (ViaServidor->isChecked())
        return Via::ServidorSms;
    return Via::Pasarela;
}

void TVModem::elegirVia(Via via)
{
    // A value other than the three named checks Pasarela.
    QRadioButton *r = via == Via::Modem         ? ViaModem
                      : via == Via::Telefono    ? ViaTelefono
                      : via == Via::ServidorSms ? ViaServidor
                                                : ViaPasarela;
    r->setChecked(true);
    Paginas->setCurrentIndex(int(via));
    r->setFocus();
}

// Only the list of the page being shown is read, and only once; later reads come from the
// "Actualizar" buttons.
void TVModem::leerSiHaceFalta()
{
    if (via() == Via::Modem && !m_modemsLeidos)
        ActualizarClick();
    else if (via() == Via::Telefono && !m_telefonosLeidos)
        ActualizarTelefonosClick();
}

void TVModem::mostrar(const QList<Modem> &modems)
{
    // Kept in step with the rows, so currentRow indexes it in BitBtn1Click.
    m_modems = modems;
    // Emptying first drops every old item before the new rows are made.
    Modems->setRowCount(0);
    Modems->setRowCount(int(modems.size()));
    // The first row is chosen by default; the modem named in the settings wins, and if two rows
    // match, the last one does.
    int elegida = modems.isEmpty() ? -1 : 0;
    for (int fila = 0; fila < modems.size(); ++fila) {
        const Modem &m = modems[fila];
        const QStringList celdas{m.fabricante, m.modelo, m.operador,
                                 QStringLiteral("%1 %").arg(m.senal), textoEstado(m.estado)};
        for (int columna = 0; columna < celdas.size(); ++columna)
            Modems->setItem(fila, columna, new QTableWidgetItem(celdas[columna]));
        if (!m_ajustes.modem.isEmpty() && m.identificador == m_ajustes.modem)
            elegida = fila;
    }
    if (elegida >= 0)
        Modems->selectRow(elegida);
    focoDeLista(this, Modems, Actualizar);
}

void TVModem::mostrarTelefonos(const QList<Telefono> &telefonos)
{
    m_listaTelefonos = telefonos;
    Telefonos->setRowCount(0);
    Telefonos->setRowCount(int(telefonos.size()));
    int elegida = telefonos.isEmpty() ? -1 : 0;
    for (int fila = 0; fila < telefonos.size(); ++fila) {
        const Telefono &t = telefonos[fila];
        // Unreachable takes precedence: a phone that cannot be reached shows that, whatever its
        // SMS support.
        const QString estado = !t.alcanzable ? QStringLiteral("No alcanzable")
                               : t.sms       ? QStringLiteral("Conectado")
                                             : QStringLiteral("Conectado, sin SMS");
        Telefonos->setItem(fila, 0, new QTableWidgetItem(t.nombre));
        Telefonos->setItem(fila, 1, new QTableWidgetItem(estado));
        if (!m_ajustes.telefono.isEmpty() && t.id == m_ajustes.telefono)
            elegida = fila;
    }
    if (elegida >= 0)
        Telefonos->selectRow(elegida);
    focoDeLista(this, Telefonos, ActualizarTelefonos);
}

// ---------------------------------------------------------------- handlers

void TVModem::ActualizarClick()
{
    // Set before the read, so a leerSiHaceFalta queued meanwhile does not start a second one.
    m_modemsLeidos = true;
    Aviso->setText(kBuscando);
    // Disabled while the client waits in its local event loop, so it cannot be clicked again
    // mid-read.
    Actualizar->setEnabled(false);
    const QPointer<TVModem> vivo(this);
    QList<Modem> modems;
    QString error;
    try {
        // No stop is passed; only the client's call timeout bounds this read.
        modems = m_cliente.modems();
    } catch (const ErrorModem &e) {
        error = e.text();
    }
    // The dialog may have closed while the list was read.
    if (!vivo)
        return;
    Actualizar->setEnabled(true);
    // After an error the list is empty, so old rows are cleared and the notice shows the error
    // instead.
    mostrar(modems);
    if (!error.isEmpty())
        Aviso->setText(error);
    else if (modems.isEmpty())
        Aviso->setText(ClienteModem::kSinModem);
    else
        Aviso->clear();
    // Emitted after every read, whether it succeeded or failed.
    emit listaLeida();
}

void TVModem::ActualizarTelefonosClick()
{
    m_telefonosLeidos = true;
    AvisoTelefono->setText(kBuscandoTelefonos);
    ActualizarTelefonos->setEnabled(false);
    const QPointer<TVModem> vivo(this);
    QList<Telefono> telefonos;
    QString error;
    try {
        telefonos = m_telefonos.telefonos();
    } catch (const ErrorTelefono &e) {
        error = e.text();
    }
    if (!vivo)
        return;
    ActualizarTelefonos->setEnabled(true);
    mostrarTelefonos(telefonos);
    if (!error.isEmpty())
        AvisoTelefono->setText(error);
    else if (telefonos.isEmpty())
        AvisoTelefono->setText(ClienteTelefono::kSinTelefono);
    else
        AvisoTelefono->clear();
    emit listaLeida();
}

void TVModem::BitBtn1Click()
{
    // Starting from the settings read keeps the fields this dialog does not edit.
    archivo_modem::Ajustes ajustes = m_ajustes;
    ajustes.via = via();
    ajustes.prefijo = Prefijo->text();
    // A failed check returns before any file is written and puts the focus back on the prefix.
    if (!archivo_modem::prefijoValido(ajustes.prefijo)) {
        boxes::notice(this, QStringLiteral("El prefijo debe ser + y de 1 a 4 cifras, o nada"));
        Prefijo->setFocus();
        return;
    }
    // The modem and the phone chosen in their lists; with none listed, the one the file named
    // stays.
    const int fila = Modems->currentRow();
    // currentRow is -1 when nothing is selected; the bound also covers a row past the kept list.
    if (fila >= 0 && fila < m_modems.size())
        ajustes.modem = m_modems[fila].identificador;
    const int filaTelefono = Telefonos->currentRow();
    if (ajustes.via == Via::Telefono && filaTelefono >= 0 && filaTelefono < m_listaTelefonos.size())
        ajustes.telefono = m_listaTelefonos[filaTelefono].id;

    const QDir dir(m_carpeta);
    archivo_servidor_sms::Ajustes servidor = m_servidor;
    // Server fields are read and checked only for the server way; otherwise the server settings
    // stay as read and are not written.
    if (ajustes.via == Via::ServidorSms) {
        servidor.direccion = Direccion->text().trimmed();
        servidor.usuario = Usuario->text().trimmed();
        servidor.remitente = Remitente->text().trimmed();
        servidor.smsc = Smsc->text().trimmed();
        servidor.recordar = Recordar->isChecked();
        const QString problema = archivo_servidor_sms::problemaDireccion(servidor.direccion);
        if (!problema.isEmpty()) {
            boxes::notice(this, problema);
            Direccion->setFocus();
            return;
        }
        if (servidor.usuario.isEmpty()) {
            boxes::notice(this, QStringLiteral("Falta el usuario del servidor de SMS"));
            Usuario->setFocus();
            return;
        }
        // The server file is written before "modem.ini"; a failure of either write leaves the
        // dialog open.
        try {
            archivo_servidor_sms::grabar(dir.filePath(archivo_servidor_sms::kFichero), servidor);
        } catch (const Error &e) {
            boxes::notice(this, e.text());
            return;
        }
    }
    try {
        archivo_modem::grabar(dir.filePath(archivo_modem::kFichero), ajustes);
    } catch (const Error &e) {
        boxes::notice(this, e.text());
        return;
    }
    if (ajustes.via == Via::ServidorSms) {
        // The keychain key is built from the new server settings.
        const QString clave = archivo_servidor_sms::servidorClave(servidor);
        // When remembering is turned off, the old entry is removed under the old key and user.
        if (m_servidor.recordar && !servidor.recordar)
            m_contrasenas.quitarDelLlavero(archivo_servidor_sms::servidorClave(m_servidor),
                                           m_servidor.usuario);
        // The field is emptied at once; an empty field leaves any stored password as it was.
        const QString contrasena = Clave->text();
        Clave->clear();
        // A keychain failure is only told; the dialog still accepts.
        if (!contrasena.isEmpty() &&
            !m_contrasenas.poner(clave, servidor.usuario, contrasena, servidor.recordar))
            boxes::notice(this, QStringLiteral("El llavero del escritorio no ha guardado la "
                                               "contraseña: se pedirá una vez en cada "
                                               "ejecución."));
    }
    // Reached only after every write has succeeded.
    m_ajustes = ajustes;
    m_servidor = servidor;
    accept();
}

void TVModem::BitBtn2Click()
{
    // Nothing is written.
    reject();
}

} // namespace pulsara
