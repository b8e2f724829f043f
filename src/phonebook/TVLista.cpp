#include "phonebook/TVLista.h"

#include "phonebook/PrincipalListin.h"
#include "phonebook/Listin.h"
#include "phonebook/TVDetalles.h"
#include "platform/HandlerGuard.h"
#include "platform/IoError.h"
#include "platform/TextEdits.h"
#include "shell/Colores.h"
#include "shell/Controles.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"
#include "shell/Imagenes.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace pulsara
{

namespace
{

// The inner width is held; the height may change. Designed for an outer size of 386 by 275
// with a sizing frame of 4 pixels on each side.
constexpr int kAncho = 378;
constexpr int kAlto = 249;
constexpr int kAltoFila = 20;

const QString kTituloNombre = QStringLiteral("Nombre");
const QString kTituloCompania = QStringLiteral("Compañia");

} // namespace

// ---------------------------------------------------------------- ModeloListin

ModeloListin::ModeloListin(const Listin &listin, QObject *parent)
    : QAbstractTableModel(parent), m_listin(listin), m_titulos{kTituloNombre, kTituloCompania}
{
}

int ModeloListin::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_filas;
}

int ModeloListin::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ModeloListin::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const int n = index.row() + 1;
    if (n > m_listin.cuenta())
        return QString();
    try {
        return index.column() == 0 ? m_listin.nombre(n) : m_listin.compania(n);
    } catch (const IoError &) {
        // A file cut short by another program since it was loaded: the row shows nothing
        // rather than ending the program while it is drawn.
        return QString();
    }
}

QVariant ModeloListin::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return m_titulos[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ModeloListin::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ModeloListin::ponerTitulos(const QString &nombre, const QString &compania)
{
    if (m_titulos[0] == nombre && m_titulos[1] == compania)
        return;
    m_titulos[0] = nombre;
    m_titulos[1] = compania;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

void ModeloListin::recargar()
{
    // Rows come and go at the end, as when a grid's row count is set; the rest are read
    // again when drawn. The views keep what they know of the rows that stay.
    const int filas = std::max(1, m_listin.cuenta());
    if (filas > m_filas) {
        beginInsertRows(QModelIndex(), m_filas, filas - 1);
        m_filas = filas;
        endInsertRows();
    } else if (filas < m_filas) {
        beginRemoveRows(QModelIndex(), filas, m_filas - 1);
        m_filas = filas;
        endRemoveRows();
    }
    emit dataChanged(index(0, 0), index(m_filas - 1, 1), {Qt::DisplayRole});
}

// ---------------------------------------------------------------- TVLista

TVLista::TVLista(PrincipalListin &principal, QWidget *parent)
    : QDialog(parent), m_principal(principal)
{
    controles::dialogo(this, "VLista", QStringLiteral("Listín telefonico"));
    crearControles();
    enlazar();
    setMinimumWidth(kAncho);
    setMaximumWidth(kAncho);
    resize(kAncho, kAlto);
    new FormPlacement(this, QStringLiteral("listin"));
    // Ready before the first activation, which does the same again.
    colores::pintarFondo(this, m_principal.color());
    // The grid is filled when the window is shown: the hidden one never is.
    ponerComandos();
}

void TVLista::showEvent(QShowEvent *event)
{
    actualizar();
    QDialog::showEvent(event);
}

void TVLista::crearControles()
{
    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->setSpacing(0);

    Barra2 = new QToolBar(this);
    Barra2->setObjectName(QStringLiteral("Barra2"));
    Barra2->setMovable(false);
    Barra2->setFloatable(false);
    Barra2->setFixedHeight(29);
    caja->addWidget(Barra2);

    auto boton = [this](const char *nombre, const QString &texto, const QString &pista, int indice,
                        int x, int ancho) {
        return controles::botonBarra(Barra2, nombre, texto, pista, imagenes::imagen(indice), x,
                                     ancho);
    };
    DBoton1 =
        boton("DBoton1", QStringLiteral("Añadir"), QStringLiteral("|Añadir entrada"), 5, 0, 129);
    DBoton2 =
        boton("DBoton2", QStringLiteral("Editar"), QStringLiteral("|Editar entrada"), 6, 129, 128);
    DBoton3 =
        boton("DBoton3", QStringLiteral("Borrar"), QStringLiteral("|Borrar entrada"), 7, 257, 120);

    // The grid reads the phone book itself: nothing is made per row or cell.
    Direcciones = new Rejilla(this);
    Direcciones->setObjectName(QStringLiteral("Direcciones"));
    Direcciones->setAccessibleName(QStringLiteral("Entradas del listín"));
    QFont fuente = Direcciones->font();
    fuente.setPixelSize(13);
    Direcciones->setFont(fuente);
    Modelo = new ModeloListin(m_principal.listin(), this);
    Direcciones->setModel(Modelo);
    QHeaderView *titulos = Direcciones->titulos();
    titulos->setFixedHeight(kAltoFila);
    titulos->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titulos->setSectionResizeMode(QHeaderView::Fixed);
    titulos->setStretchLastSection(false);
    titulos->setSectionsClickable(false);
    titulos->setHighlightSections(false);
    titulos->resizeSection(0, 245);
    titulos->resizeSection(1, 111);
    Direcciones->ponerAltoFila(kAltoFila);
    Direcciones->setSelectionBehavior(QAbstractItemView::SelectRows);
    Direcciones->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Direcciones->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Direcciones->setTabKeyNavigation(false);
    Direcciones->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Direcciones->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The blank margins around the grid.
    auto *marco = new QVBoxLayout;
    marco->setContentsMargins(9, 12, 10, 15);
    marco->addWidget(Direcciones);
    caja->addLayout(marco, 1);

    Menu = new QMenu(this);
    Menu->setObjectName(QStringLiteral("Menu"));
    auto item = [this](const char *nombre, const QString &texto, int indice) {
        QAction *a = Menu->addAction(imagenes::imagen(indice), texto);
        a->setObjectName(QLatin1String(nombre));
        a->setIconVisibleInMenu(true);
        return a;
    };
    Anadir1 = item("Anadir1", QStringLiteral("Añadir"), 5);
    Editar1 = item("Editar1", QStringLiteral("Editar"), 6);
    Borrar1 = item("Borrar1", QStringLiteral("Borrar"), 7);

    Direcciones->setFocus();
}

void TVLista::enlazar()
{
    // Every handler runs through the guard, which shows what it does not catch.
    auto h = [this](void (TVLista::*metodo)()) { return guarded(this, metodo); };
    connect(DBoton1, &QToolButton::clicked, this, h(&TVLista::DBoton1Click));
    connect(DBoton2, &QToolButton::clicked, this, h(&TVLista::DBoton2Click));
    connect(DBoton3, &QToolButton::clicked, this, h(&TVLista::DBoton3Click));
    // Each item of the popup menu does what the button of the same caption does.
    connect(Anadir1, &QAction::triggered, this, h(&TVLista::DBoton1Click));
    connect(Editar1, &QAction::triggered, this, h(&TVLista::DBoton2Click));
    connect(Borrar1, &QAction::triggered, this, h(&TVLista::DBoton3Click));

    Direcciones->installEventFilter(this);
    Direcciones->viewport()->installEventFilter(this);
    Direcciones->titulos()->installEventFilter(this);
}

TVLista &TVLista::vLista()
{
    TVLista *oculta = m_principal.listaOculta();
    return oculta ? *oculta : *this;
}

int TVLista::filaActual() const
{
    return Direcciones->filaActual() + 1;
}

void TVLista::actualizar()
{
    const int filaAntes = Direcciones->filaActual();
    Modelo->recargar();
    // The current row keeps its number while it exists.
    const int fila = qBound(0, filaAntes, Direcciones->cuentaFilas() - 1);
    if (Direcciones->filaActual() != fila)
        Direcciones->ponerCeldaActual(fila, 0);
    ponerComandos();
}

void TVLista::ponerComandos()
{
    const bool hay = !m_principal.listin().vacio();
    DBoton2->setEnabled(hay);
    DBoton3->setEnabled(hay);
    Editar1->setEnabled(hay);
    Borrar1->setEnabled(hay);
}

void TVLista::FormActivate()
{
    colores::pintarFondo(this, m_principal.color());
    Modelo->ponerTitulos(kTituloNombre, kTituloCompania);
    actualizar();
}

void TVLista::seleccionar()
{
    const Listin &listin = m_principal.listin();
    const int fila = filaActual();
    if (fila < 1 || listin.vacio()) {
        close();
        return;
    }
    // Of several entries with the same name, the first in the list is the one picked.
    const int n = listin.buscarNombre(Modelo->index(fila - 1, 0).data(Qt::DisplayRole).toString());
    if (n >= 1) {
        m_principal.ponerEnComposicion(listin.entrada(n));
    }
    close();
}

void TVLista::DBoton1Click()
{
    QPointer<TVDetalles> dialogo = new TVDetalles(m_principal, this);
    vLista().Tag = 0;
    dialogo->exec();
    delete dialogo;
    actualizar();
}

void TVLista::DBoton2Click()
{
    vLista().Tag = filaActual();
    QPointer<TVDetalles> dialogo = new TVDetalles(m_principal, this);
    dialogo->exec();
    delete dialogo;
    vLista().Tag = 0;
    actualizar();
}

void TVLista::DBoton3Click()
{
    Listin &listin = m_principal.listin();
    const int n = filaActual();
    if (n >= 1 && n <= listin.cuenta())
        listin.borrar(n);
    actualizar();
}

void TVLista::DireccionesDblClick()
{
    seleccionar();
}

void TVLista::DireccionesKeyPress(QChar)
{
    seleccionar();
}

void TVLista::abrirMenu(const QPoint &pos)
{
    // Centred on the mouse position, its first item chosen: the menu key then Enter adds.
    Menu->popup(pos - QPoint(Menu->sizeHint().width() / 2, 0));
    for (QAction *item : Menu->actions()) {
        if (item->isEnabled() && !item->isSeparator()) {
            Menu->setActiveAction(item);
            break;
        }
    }
}

bool TVLista::event(QEvent *event)
{
    const bool resultado = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate)
        runHandler(this, [this] { FormActivate(); });
    return resultado;
}

bool TVLista::eventFilter(QObject *watched, QEvent *event)
{
    const bool enGrid = watched == Direcciones || watched == Direcciones->viewport() ||
                        watched == Direcciones->titulos();
    if (!enGrid)
        return QDialog::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            break;
        runHandler(this, [this] { DireccionesDblClick(); });
        return true;
    case QEvent::ContextMenu:
        abrirMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    case QEvent::KeyPress: {
        if (watched != Direcciones)
            break;
        auto *tecla = static_cast<QKeyEvent *>(event);
        // With whole rows selected, Home and End go to the first and the last row.
        if (tecla->modifiers() == Qt::NoModifier &&
            (tecla->key() == Qt::Key_Home || tecla->key() == Qt::Key_End)) {
            const int fila = tecla->key() == Qt::Key_Home ? 0 : Direcciones->cuentaFilas() - 1;
            Direcciones->ponerCeldaActual(fila, 0);
            return true;
        }
        // Tab moves the focus; every other character picks.
        const auto c = typedCharacter(tecla);
        if (!c || *c == QLatin1Char('\t'))
            break;
        const QChar key = *c;
        runHandler(this, [this, key] { DireccionesKeyPress(key); });
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace pulsara
