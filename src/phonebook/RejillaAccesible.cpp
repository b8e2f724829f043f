/*
 * Gives screen readers a table view of Rejilla: a factory, installed once, gives each grid a
 * RejillaAccesible whose children are its cells, numbered row times columns plus column. Cells are
 * CeldaAccesible objects made on first request, registered with QAccessible and cached by id until
 * the model changes or the table interface goes; column titles are TituloAccesible objects kept in
 * one static hash per grid and column until the grid is destroyed. Both kinds hold a QPointer to
 * the grid and check their row and column against the current counts, so a stale one reports
 * itself invalid. Selection is described by whole rows.
 */
#include "phonebook/RejillaAccesible.h"

#include "phonebook/Rejilla.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPointer>

#include <algorithm>

namespace pulsara
{

namespace
{

class RejillaAccesible;

// A part of the grid that is no widget of its own (a cell, a column's title): the grid is its
// parent, it has no children and takes no text.
class ParteDeRejilla : public QAccessibleInterface
{
public:
    explicit ParteDeRejilla(Rejilla *rejilla) : m_rejilla(rejilla) {}

    QObject *object() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        // Goes through QAccessible, which gives the grid's RejillaAccesible through the factory
        // below.
        return QAccessible::queryAccessibleInterface(m_rejilla);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override {}

protected:
    // Null once the grid is destroyed, which isValid checks before any use.
    QPointer<Rejilla> m_rejilla;
};

// A column's title, as a screen reader reads it beside the column's cells.
class TituloAccesible : public ParteDeRejilla
{
public:
    TituloAccesible(Rejilla *rejilla, int columna) : ParteDeRejilla(rejilla), m_columna(columna) {}

    // A column beyond the current count, after the model changed, is no longer valid.
    bool isValid() const override { return m_rejilla && m_columna < m_rejilla->cuentaColumnas(); }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return QString();
        return m_rejilla->model()->headerData(m_columna, Qt::Horizontal).toString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QHeaderView *titulos = m_rejilla->titulos();
        // The section in the titles' viewport coordinates, then mapped to the screen, where
        // accessibility wants rectangles.
        const QRect lugar(titulos->sectionViewportPosition(m_columna), 0,
                          titulos->sectionSize(m_columna), titulos->height());
        return QRect(titulos->viewport()->mapToGlobal(lugar.topLeft()), lugar.size());
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override
    {
        QAccessible::State estado;
        // Hidden when the title row is hidden or the column is gone.
        estado.invisible = !isValid() || m_rejilla->titulos()->isHidden();
        return estado;
    }

private:
    const int m_columna;
};

// The titles of every grid, made once per column and kept for the grid's life.
QAccessibleInterface *titulo(Rejilla *rejilla, int columna)
{
    // Keyed by grid and column; it holds ids, not pointers, so an interface deleted elsewhere is
    // noticed below.
    static QHash<QPair<const QObject *, int>, QAccessible::Id> titulos;
    const auto clave = qMakePair(static_cast<const QObject *>(rejilla), columna);
    // An id found is checked with QAccessible; if it no longer names an interface, a new one is
    // made and the entry replaced.
    if (const QAccessible::Id id = titulos.value(clave)) {
        if (QAccessibleInterface *hecho = QAccessible::accessibleInterface(id))
            return hecho;
    }
    auto *nuevo = new TituloAccesible(rejilla, columna);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(nuevo);
    titulos.insert(clave, id);
    // When the grid goes, its entry and its interface go too; the lambda uses only the captured
    // key and id.
    QObject::connect(rejilla, &QObject::destroyed, [clave, id] {
        titulos.remove(clave);
        QAccessible::deleteAccessibleInterface(id);
    });
    return nuevo;
}

// One cell of the grid, by its row and column.
class CeldaAccesible : public ParteDeRejilla, public QAccessibleTableCellInterface
{
public:
    CeldaAccesible(Rejilla *rejilla, int fila, int columna)
        : ParteDeRejilla(rejilla), m_fila(fila), m_columna(columna)
    {
    }

    // Cells outlive rows that go until modelChange forgets them, so row and column are checked
    // against the counts each time.
    bool isValid() const override
    {
        return m_rejilla && m_fila < m_rejilla->cuentaFilas() &&
               m_columna < m_rejilla->cuentaColumnas();
    }

    QString text(QAccessible::Text t) const override
    {
        // Name and Value both give the cell's display text.
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return QString();
        return indice().data(Qt::DisplayRole).toString();
    }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect celda = m_rejilla->visualRect(indice());
        QWidget *vista = m_rejilla->viewport();
        // A cell scrolled out of the viewport has no place on screen.
        if (!celda.intersects(vista->rect()))
            return QRect();
        return QRect(vista->mapToGlobal(celda.topLeft()), celda.size());
    }

    QAccessible::Role role() const override { return QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State estado;
        if (!isValid())
            return estado;
        estado.selectable = true;
        estado.focusable = true;
        estado.multiSelectable = true;
        estado.extSelectable = true;
        estado.selected = isSelected();
        estado.focused = m_rejilla->hasFocus() && m_rejilla->currentIndex() == indice();
        // A cell outside the viewport is marked invisible.
        if (!m_rejilla->visualRect(indice()).intersects(m_rejilla->viewport()->rect()))
            estado.invisible = true;
        return estado;
    }

    void *interface_cast(QAccessible::InterfaceType tipo) override
    {
        // Any other interface type gives null.
        if (tipo == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && m_rejilla->selectionModel() &&
               m_rejilla->selectionModel()->isSelected(indice());
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        if (!isValid())
            return {};
        // The column's shared title from titulo, the same object for every cell of the column.
        return {titulo(m_rejilla, m_columna)};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_columna; }
    int rowIndex() const override { return m_fila; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QModelIndex indice() const { return m_rejilla->indiceCelda(m_fila, m_columna); }

    const int m_fila;
    const int m_columna;
};

// The grid as a table. Its children are its cells, row by row.
class RejillaAccesible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit RejillaAccesible(QWidget *w) : QAccessibleWidget(w, QAccessible::Table) {}

    // The cells it registered are deleted with it.
    ~RejillaAccesible() override { olvidarCeldas(); }

    void *interface_cast(QAccessible::InterfaceType tipo) override
    {
        if (tipo == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(tipo);
    }

    int childCount() const override { return rowCount() * columnCount(); }

    QAccessibleInterface *child(int n) const override
    {
        const int columnas = columnCount();
        if (n < 0 || columnas == 0 || n >= childCount())
            return nullptr;
        // Example: with 3 columns, child 7 is row 2, column 1.
        return cellAt(n / columnas, n % columnas);
    }

    int indexOfChild(const QAccessibleInterface *hijo) const override
    {
        // Only cells whose parent is this very interface, compared by pointer.
        if (!hijo || hijo->role() != QAccessible::Cell || hijo->parent() != this)
            return -1;
        // tableCellInterface is not const, hence the cast; the number is the one child uses.
        auto *celda = const_cast<QAccessibleInterface *>(hijo)->tableCellInterface();
        return celda ? celda->rowIndex() * columnCount() + celda->columnIndex() : -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Screen coordinates to the viewport's, where indexAt works.
        const QPoint punto = rejilla()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex indice = rejilla()->indexAt(punto);
        return indice.isValid() ? cellAt(indice.row(), indice.column()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex actual = rejilla()->currentIndex();
        return actual.isValid() ? cellAt(actual.row(), actual.column()) : nullptr;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }

    QAccessibleInterface *cellAt(int fila, int columna) const override
    {
        if (fila < 0 || columna < 0 || fila >= rowCount() || columna >= columnCount())
            return nullptr;
        // The child number, in 64 bits so row times columns cannot overflow for large models.
        const qint64 clave = qint64(fila) * columnCount() + columna;
        const auto hallada = m_celdas.constFind(clave);
        if (hallada != m_celdas.cend())
            return QAccessible::accessibleInterface(*hallada);
        auto *celda = new CeldaAccesible(rejilla(), fila, columna);
        // Once registered the cell belongs to QAccessible; only its id is kept.
        m_celdas.insert(clave, QAccessible::registerAccessibleInterface(celda));
        return celda;
    }

    // Whole rows: every column of each selected row.
    int selectedCellCount() const override { return selectedRowCount() * columnCount(); }

    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> celdas;
        for (int fila : selectedRows())
            for (int columna = 0; columna < columnCount(); ++columna)
                celdas << cellAt(fila, columna);
        return celdas;
    }

    QString columnDescription(int columna) const override
    {
        // The same text the column's title gives.
        return rejilla()->model()->headerData(columna, Qt::Horizontal).toString();
    }
    QString rowDescription(int) const override { return QString(); }

    int columnCount() const override { return rejilla()->cuentaColumnas(); }
    int rowCount() const override { return rejilla()->cuentaFilas(); }

    // Whole rows are selected, never columns alone.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<int> selectedColumns() const override { return {}; }

    QList<int> selectedRows() const override
    {
        // Ranges may overlap: each row once, in order, however many rows are selected.
        QList<int> filas;
        if (const QItemSelectionModel *seleccion = rejilla()->selectionModel())
            for (const QItemSelectionRange &rango : seleccion->selection())
                for (int fila = rango.top(); fila <= rango.bottom(); ++fila)
                    filas << fila;
        std::sort(filas.begin(), filas.end());
        filas.erase(std::unique(filas.begin(), filas.end()), filas.end());
        return filas;
    }

    bool isColumnSelected(int) const override { return false; }

    bool isRowSelected(int fila) const override
    {
        const QItemSelectionModel *seleccion = rejilla()->selectionModel();
        // As the selection model judges it at the grid's root level.
        return seleccion && seleccion->isRowSelected(fila, rejilla()->rootIndex());
    }

    // The row becomes the current one, alone selected: the row the window picks.
    bool selectRow(int fila) override
    {
        QItemSelectionModel *seleccion = rejilla()->selectionModel();
        if (!seleccion || fila < 0 || fila >= rowCount())
            return false;
        const QModelIndex indice = rejilla()->indiceCelda(fila, 0);
        seleccion->setCurrentIndex(indice,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int fila) override
    {
        QItemSelectionModel *seleccion = rejilla()->selectionModel();
        if (!seleccion || fila < 0 || fila >= rowCount())
            return false;
        const QModelIndex indice = rejilla()->indiceCelda(fila, 0);
        // The current cell stays where it is.
        seleccion->select(indice, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        return true;
    }
    bool unselectColumn(int) override { return false; }

    // Rows came, went or changed: the cells are made again when asked for.
    void modelChange(QAccessibleTableModelChangeEvent *) override { olvidarCeldas(); }

private:
    // The factory makes this class only for a Rejilla, so the cast holds.
    Rejilla *rejilla() const { return static_cast<Rejilla *>(widget()); }

    void olvidarCeldas()
    {
        // Each registered cell is deleted through QAccessible and the ids dropped, so cellAt makes
        // new ones.
        for (QAccessible::Id id : std::as_const(m_celdas))
            QAccessible::deleteAccessibleInterface(id);
        m_celdas.clear();
    }

    // Mutable so the const cellAt can fill it; keyed by child number.
    mutable QHash<qint64, QAccessible::Id> m_celdas;
};

QAccessibleInterface *fabrica(const QString &clase, QObject *objeto)
{
    // Matches the grid's meta-object class name, and the object must be a widget.
    if (clase == QLatin1String(Rejilla::staticMetaObject.className()) && objeto &&
        objeto->isWidgetType())
        return new RejillaAccesible(static_cast<QWidget *>(objeto));
    return nullptr;
}

} // namespace

void instalarRejillaAccesible()
{
    // A function-local static is initialised once, so the factory is installed once however many
    // grids are made.
    static const bool instalada = [] {
        QAccessible::installFactory(fabrica);
        return true;
    }();
    Q_UNUSED(instalada);
}

} // namespace pulsara
