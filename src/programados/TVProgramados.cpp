/*
 * Shows the scheduled messages read from the file in the data folder and acts on the row chosen in
 * the list. actualizar rebuilds m_entradas and the rows together, in the same order, so elegida
 * can map the current row's index straight to its entry. Each button handler copies the chosen
 * entry first and then writes the file, asks for another time through TVEnviarMasTarde, or emits
 * enviarAhora; afterwards actualizar reads the file again. When the read reports an error,
 * m_danado keeps the three action buttons off.
 */
#include "programados/TVProgramados.h"

#include "platform/Error.h"
#include "platform/HandlerGuard.h"
#include "platform/MessageBoxes.h"
#include "shell/Controles.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace pulsara
{

using programados::Entrada;

namespace
{

// Fixed size of the dialog, in pixels.
constexpr int kAncho = 520;
constexpr int kAlto = 300;
// Most characters of a message's text shown in the "Mensaje" column before it is cut.
constexpr int kComienzo = 40;

// Day/month/year and 24-hour time to the minute, in local time whatever the zone of the stored
// value.
QString textoHora(const QDateTime &hora)
{
    return hora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace

const QString TVProgramados::kTitulo = QStringLiteral("Mensajes programados");
const QString TVProgramados::kVacia = QStringLiteral("No hay mensajes programados.");
const QString TVProgramados::kYaNoEsta =
    QStringLiteral("Ese mensaje ya no está programado: se ha enviado o borrado mientras tanto.");
const QStringList TVProgramados::kColumnas{QStringLiteral("Hora"), QStringLiteral("Destinatario"),
                                           QStringLiteral("Mensaje")};

TVProgramados::TVProgramados(QWidget *padre, const QString &carpeta, qint32 color,
                             TVEnviarMasTarde::Reloj reloj, QString carpetaAutoinicio)
    : BaseDialogo(padre, "VProgramados", kTitulo, QSize(kAncho, kAlto), color), m_carpeta(carpeta),
      m_ruta(QDir(carpeta).filePath(programados::kFichero)), m_reloj(std::move(reloj)),
      m_carpetaAutoinicio(std::move(carpetaAutoinicio))
{
    // The controls must exist first: actualizar fills Lista and Aviso and enables the buttons.
    crearControles();
    actualizar();
    // The box starts from the autostart entry actually on disk, not from a stored setting.
    Autoinicio->setChecked(autoinicio::activo(m_carpetaAutoinicio));
    if (Lista->topLevelItemCount() > 0)
        Lista->setFocus();
    else
        Autoinicio->setFocus();
    controles::centrarEnPantalla(this, padre);
    FormPlacement1 = new FormPlacement(this, QStringLiteral("mensajes-programados"));
    FormPlacement1->setObjectName(QStringLiteral("FormPlacement1"));
}

// A CR LF pair becomes one space and every other control character becomes a space, so
// "Hola\r\nmundo" gives "Hola mundo". A result of at most 40 characters comes back as it is; a
// longer one keeps its first 40, trimmed at both ends, plus "...".
QString TVProgramados::comienzo(const QString &texto)
{
    QString una = texto;
    una.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : una)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    if (una.size() <= kComienzo)
        return una;
    return una.left(kComienzo).trimmed() + QLatin1String("...");
}

void TVProgramados::crearControles()
{
    controles::bisel(this, QRect(8, 8, 504, 247));
    Label1 = controles::etiqueta(this, "Label1", QStringLiteral("&Mensajes programados"), 16, 14);

    Lista = new QTreeWidget(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setColumnCount(int(kColumnas.size()));
    Lista->setHeaderLabels(kColumnas);
    Lista->setRootIsDecorated(false);
    Lista->setItemsExpandable(false);
    Lista->setUniformRowHeights(true);
    Lista->setAllColumnsShowFocus(true);
    Lista->setSelectionMode(QAbstractItemView::SingleSelection);
    Lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Lista->setGeometry(16, 34, 488, 128);
    Lista->setColumnWidth(0, 118);
    Lista->setColumnWidth(1, 150);
    Lista->header()->setStretchLastSection(true);
    Lista->setAccessibleName(kTitulo);
    hints::setHint(Lista, QStringLiteral("|Mensajes que se enviarán a su hora"));
    // The "&Mensajes programados" label's Alt+M moves the focus to the list.
    Label1->setBuddy(Lista);

    Aviso = new QLabel(this);
    Aviso->setObjectName(QStringLiteral("Aviso"));
    Aviso->setWordWrap(true);
    Aviso->setGeometry(16, 165, 488, 52);
    Aviso->setAccessibleDescription(QStringLiteral("Estado de la lista de mensajes programados"));

    auto boton = [this](const char *nombre, const QString &texto, QStyle::StandardPixmap icono,
                        int x, int ancho, const QString &pista) {
        QPushButton *b =
            controles::botonDialogo(this, nombre, texto, icono, QRect(x, 222, ancho, 25));
        hints::setHint(b, pista);
        return b;
    };
    EnviarAhora = boton("EnviarAhora", QStringLiteral("&Enviar ahora"), QStyle::SP_ArrowRight, 16,
                        120, QStringLiteral("|Enviar ya el mensaje elegido"));
    CambiarHora =
        boton("CambiarHora", QStringLiteral("&Cambiar hora..."), QStyle::SP_BrowserReload, 144, 130,
              QStringLiteral("|Elegir otra fecha y hora para el mensaje elegido"));
    Borrar = boton("Borrar", QStringLiteral("&Borrar"), QStyle::SP_TrashIcon, 282, 90,
                   QStringLiteral("|Borrar el mensaje elegido sin enviarlo"));

    Autoinicio = new QCheckBox(QStringLiteral("&Iniciar Pulsara al entrar en el escritorio"), this);
    Autoinicio->setObjectName(QStringLiteral("Autoinicio"));
    controles::negrita(Autoinicio);
    Autoinicio->setGeometry(16, 266, 380, 21);
    hints::setHint(Autoinicio,
                   QStringLiteral("|Pulsara se abre oculto en el área de notificación al entrar, "
                                  "para enviar los mensajes a su hora"));

    Cerrar = controles::botonDialogo(this, "Cerrar", QStringLiteral("Ce&rrar"),
                                     QStyle::SP_DialogCloseButton, QRect(423, 264, 81, 25));

    setTabOrder(Lista, EnviarAhora);
    setTabOrder(EnviarAhora, CambiarHora);
    setTabOrder(CambiarHora, Borrar);
    setTabOrder(Borrar, Autoinicio);
    setTabOrder(Autoinicio, Cerrar);

    // Every handler except Cerrar goes through guarded; Cerrar only rejects the dialog.
    auto h = [this](void (TVProgramados::*metodo)()) { return guarded(this, metodo); };
    connect(EnviarAhora, &QPushButton::clicked, this, h(&TVProgramados::EnviarAhoraClick));
    connect(CambiarHora, &QPushButton::clicked, this, h(&TVProgramados::CambiarHoraClick));
    connect(Borrar, &QPushButton::clicked, this, h(&TVProgramados::BorrarClick));
    connect(Autoinicio, &QCheckBox::clicked, this, h(&TVProgramados::AutoinicioClick));
    connect(Cerrar, &QPushButton::clicked, this, &QDialog::reject);
    cancelarCon(Cerrar);
    // The action buttons follow the current row, so a row change re-runs habilitar.
    connect(Lista, &QTreeWidget::currentItemChanged, this, [this] { habilitar(); });
}

void TVProgramados::actualizar()
{
    const Entrada *antes = elegida();
    // The entry is copied because antes points into m_entradas, which the next lines replace.
    const std::optional<Entrada> recordada = antes ? std::optional<Entrada>(*antes) : std::nullopt;
    const programados::Lectura lectura = programados::leer(m_ruta);
    // Any error text from the read marks the file damaged; its entries are still listed.
    m_danado = !lectura.error.isEmpty();
    m_entradas = programados::ordenadas(lectura.entradas);
    const bool teniaFoco = focusWidget() == Lista;
    Lista->clear();
    // The first row is chosen by default; when the remembered entry is still there, the row equal
    // to it wins (the last one when several are equal).
    int fila = m_entradas.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_entradas.size(); ++i) {
        const Entrada &e = m_entradas[i];
        auto *item = new QTreeWidgetItem(
            Lista, QStringList{textoHora(e.hora), e.destinatario, comienzo(e.texto)});
        item->setToolTip(2, e.texto);
        if (recordada && e == *recordada)
            fila = i;
    }
    if (fila >= 0)
        Lista->setCurrentItem(Lista->topLevelItem(fila));
    // The error when damaged, the empty-list notice when there are no entries, otherwise nothing.
    Aviso->setText(m_danado ? lectura.error : m_entradas.isEmpty() ? kVacia : QString());
    habilitar();
    // The focus never stays on a button that has just been switched off.
    if (teniaFoco || (focusWidget() && !focusWidget()->isEnabled()))
        (Lista->topLevelItemCount() > 0 ? static_cast<QWidget *>(Lista)
                                        : static_cast<QWidget *>(Autoinicio))
            ->setFocus();
}

const Entrada *TVProgramados::elegida() const
{
    const int fila = Lista->indexOfTopLevelItem(Lista->currentItem());
    // fila is -1 when there is no current row; the upper bound keeps a row without an entry from
    // giving a pointer.
    return fila >= 0 && fila < m_entradas.size() ? &m_entradas[fila] : nullptr;
}

void TVProgramados::habilitar()
{
    // With a damaged file all three actions stay off, so none of them writes it.
    const bool hay = !m_danado && elegida() != nullptr;
    EnviarAhora->setEnabled(hay);
    CambiarHora->setEnabled(hay);
    Borrar->setEnabled(hay);
}

void TVProgramados::keyPressEvent(QKeyEvent *e)
{
    // Supr in the list deletes the chosen message.
    if (e->key() == Qt::Key_Delete && focusWidget() == Lista && Borrar->isEnabled()) {
        // Goes through BorrarClick, confirmation included.
        Borrar->click();
        return;
    }
    BaseDialogo::keyPressEvent(e);
}

// ---------------------------------------------------------------- handlers

void TVProgramados::EnviarAhoraClick()
{
    const Entrada *e = elegida();
    if (!e)
        return;
    // A copy, since the pointer into m_entradas would not survive a list that is read again while
    // the signal runs.
    const Entrada entrada = *e;
    const QPointer<TVProgramados> vivo(this);
    emit enviarAhora(entrada);
    // The window may have closed while the message went.
    if (vivo)
        actualizar();
}

void TVProgramados::CambiarHoraClick()
{
    const Entrada *e = elegida();
    if (!e)
        return;
    const Entrada entrada = *e;
    // The dialog proposes the entry's current time.
    TVEnviarMasTarde dialogo(this, color(), m_reloj, entrada.hora);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    Entrada movida = entrada;
    // The new time is turned into the file's text form and back, and that value is then searched
    // for in the list that is read again.
    movida.hora = programados::horaDeTexto(programados::textoHora(dialogo.hora()));
    try {
        // False means the entry was no longer in the file; the list is still read again and
        // cambiados still emitted.
        if (!programados::cambiarHora(m_ruta, entrada, dialogo.hora()))
            boxes::notice(this, kYaNoEsta);
    } catch (const Error &error) {
        boxes::notice(this, error.text());
    }
    actualizar();
    // Chooses the row of the moved entry; when none is equal, the row actualizar chose stays.
    for (int i = 0; i < m_entradas.size(); ++i)
        if (m_entradas[i] == movida)
            Lista->setCurrentItem(Lista->topLevelItem(i));
    Lista->setFocus();
    emit cambiados();
}

void TVProgramados::BorrarClick()
{
    const Entrada *e = elegida();
    if (!e)
        return;
    const Entrada entrada = *e;
    // %1 takes the time and %2 the recipient, in that order of the arguments.
    const QString pregunta =
        QStringLiteral("¿Borrar el mensaje a %2 programado para el %1? No se enviará.")
            .arg(textoHora(entrada.hora), entrada.destinatario);
    // No is the default button, so Enter alone never deletes.
    if (boxes::show(this, pregunta, kTitulo, QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        if (!programados::quitar(m_ruta, entrada))
            boxes::notice(this, kYaNoEsta);
    } catch (const Error &error) {
        boxes::notice(this, error.text());
    }
    actualizar();
    emit cambiados();
}

void TVProgramados::AutoinicioClick()
{
    // The state the click has just given the box, that is, what the user wants.
    const bool querido = Autoinicio->isChecked();
    try {
        if (querido)
            autoinicio::activar(QCoreApplication::applicationFilePath(), m_carpeta,
                                m_carpetaAutoinicio);
        else
            autoinicio::desactivar(m_carpetaAutoinicio);
    } catch (const Error &error) {
        boxes::notice(this, error.text());
    }
    // The box shows what is on disk.
    Autoinicio->setChecked(autoinicio::activo(m_carpetaAutoinicio));
}

} // namespace pulsara
