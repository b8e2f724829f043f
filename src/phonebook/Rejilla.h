#pragma once

#include <QAbstractItemView>

class QHeaderView;

namespace pulsara
{

// A grid of rows of one height under a row of column titles, with a line after every row
// and column, whole rows selected, and scrolling by whole rows. It keeps nothing per row:
// where a row lies is its number times the row height, so a model of 100,000 rows costs
// no more to show than one of 10. Column widths are the title row's sections.
// Rows are counted from 0, the first row below the titles.
class Rejilla : public QAbstractItemView
{
    Q_OBJECT
public:
    explicit Rejilla(QWidget *parent = nullptr);
    ~Rejilla() override;

    void setModel(QAbstractItemModel *model) override;

    QHeaderView *titulos() const { return m_titulos; }

    int cuentaFilas() const;
    int cuentaColumnas() const;
    int filaActual() const;
    void ponerCeldaActual(int fila, int columna);
    // The model's index of a cell of the grid.
    QModelIndex indiceCelda(int fila, int columna) const;

    int altoFila(int fila) const;
    void ponerAltoFila(int alto);
    int anchoColumna(int columna) const;
    // The row or column at a position of the viewport, or -1 where there is none.
    int filaEn(int y) const;
    int columnaEn(int x) const;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void initViewItemOption(QStyleOptionViewItem *option) const override;

    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    // An index of this grid's rows, not of another model or level.
    bool esPropio(const QModelIndex &index) const;
    // The rows the viewport holds whole; at least one.
    int filasEnVista(int altoVista) const;
    void rehacer();

    QHeaderView *m_titulos;
    QList<QMetaObject::Connection> m_conexiones;
    int m_altoFila = 20;
    // The vertical offset the viewport was last painted at.
    int m_desplazamiento = 0;
};

} // namespace pulsara
