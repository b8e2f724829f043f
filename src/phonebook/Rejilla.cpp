/*
 * Draws a model as a grid of equal-height rows under a QHeaderView, whose sections give each
 * column's width and horizontal place, and maps rows to pixels by arithmetic alone. The vertical
 * scroll bar counts rows. verticalOffset turns its value into pixels, pulling the last position up
 * so the final row meets the viewport's bottom edge, and scrollContentsBy moves the viewport by
 * the pixel change kept in m_desplazamiento. Changes to the titles or to the model call rehacer,
 * which redoes the scroll ranges in updateGeometries and repaints. Painting, hit tests, keyboard
 * moves and selection all work out cells from the same row height and header sections.
 */
#include "phonebook/Rejilla.h"

#include "phonebook/RejillaAccesible.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace pulsara
{

Rejilla::Rejilla(QWidget *parent)
    : QAbstractItemView(parent), m_titulos(new QHeaderView(Qt::Horizontal, this))
{
    // Called from every grid's constructor; only the first call installs the factory, so it is in
    // place before any grid is queried.
    instalarRejillaAccesible();
    m_titulos->setObjectName(QStringLiteral("titulos"));
    // A resized or added column changes the content width and the horizontal range, so the
    // geometries and the painted lines are redone.
    connect(m_titulos, &QHeaderView::sectionResized, this, &Rejilla::rehacer);
    connect(m_titulos, &QHeaderView::sectionCountChanged, this, &Rejilla::rehacer);
    // The titles' own height can change, which moves the viewport's top margin.
    connect(m_titulos, &QHeaderView::geometriesChanged, this, &Rejilla::updateGeometries);
}

Rejilla::~Rejilla()
{
    // The titles and the model may still signal while the base classes go, when this
    // class is gone already.
    disconnect(m_titulos, nullptr, this, nullptr);
    for (const QMetaObject::Connection &c : std::as_const(m_conexiones))
        disconnect(c);
}

void Rejilla::setModel(QAbstractItemModel *model)
{
    // The old model's signals are cut first, so a model that is replaced or deleted later no
    // longer calls rehacer on this grid.
    for (const QMetaObject::Connection &c : std::as_const(m_conexiones))
        disconnect(c);
    QAbstractItemView::setModel(model);
    // The titles read this view's model, so their column count and texts match the cells painted.
    m_titulos->setModel(this->model());
    // Rows that go, and a model started again, change how far the grid scrolls.
    const QAbstractItemModel *m = this->model();
    m_conexiones = {connect(m, &QAbstractItemModel::rowsRemoved, this, &Rejilla::rehacer),
                    connect(m, &QAbstractItemModel::modelReset, this, &Rejilla::rehacer),
                    connect(m, &QAbstractItemModel::layoutChanged, this, &Rejilla::rehacer)};
    // Inserted rows arrive through the rowsInserted override instead; the new model's ranges and
    // painting are redone at once.
    rehacer();
}

int Rejilla::cuentaFilas() const
{
    // Zero without a model, so callers need no check of their own.
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int Rejilla::cuentaColumnas() const
{
    return model() ? model()->columnCount(rootIndex()) : 0;
}

int Rejilla::filaActual() const
{
    return currentIndex().row();
}

void Rejilla::ponerCeldaActual(int fila, int columna)
{
    // Without a model there is no cell to make current, and nothing happens.
    if (model())
        setCurrentIndex(indiceCelda(fila, columna));
}

QModelIndex Rejilla::indiceCelda(int fila, int columna) const
{
    // Calls the model directly, so a model must be set; indexAt reaches it only after filaEn found
    // a row, which needs rows and so a model.
    return model()->index(fila, columna, rootIndex());
}

bool Rejilla::esPropio(const QModelIndex &index) const
{
    // Indexes of another model, or of a child level, have no place in this grid; visualRect and
    // scrollTo ignore them.
    return index.isValid() && index.model() == model() && index.parent() == rootIndex();
}

int Rejilla::altoFila(int fila) const
{
    return fila >= 0 && fila < cuentaFilas() ? m_altoFila : 0;
}

void Rejilla::ponerAltoFila(int alto)
{
    // Kept at 1 or more because filaEn, scrolling and painting divide by it; the scroll ranges
    // depend on it, hence rehacer.
    m_altoFila = std::max(1, alto);
    rehacer();
}

int Rejilla::anchoColumna(int columna) const
{
    return m_titulos->sectionSize(columna);
}

int Rejilla::filaEn(int y) const
{
    // 64 bits so y plus a large offset cannot overflow. Example: y 45, offset 100, rows of 20:
    // content y 145, row 7.
    const qint64 enContenido = qint64(y) + verticalOffset();
    if (enContenido < 0)
        return -1;
    const qint64 fila = enContenido / m_altoFila;
    // Below the last row the answer is -1 as well.
    return fila < cuentaFilas() ? int(fila) : -1;
}

int Rejilla::columnaEn(int x) const
{
    // The titles apply their own offset, which follows the horizontal bar, and give -1 past the
    // last section.
    return m_titulos->logicalIndexAt(x);
}

QRect Rejilla::visualRect(const QModelIndex &index) const
{
    // Example: row 3 at an offset of 40 with rows of 20 starts at y 20 and is 19 pixels high.
    if (!esPropio(index) || m_titulos->isSectionHidden(index.column()))
        return QRect();
    // Each cell leaves its last column and row of pixels to the lines.
    return QRect(m_titulos->sectionViewportPosition(index.column()),
                 index.row() * m_altoFila - verticalOffset(), anchoColumna(index.column()) - 1,
                 m_altoFila - 1);
}

void Rejilla::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!esPropio(index))
        return;

    // Down, to the row whole at the top or at the bottom, by whole rows.
    const int fila = index.row();
    // Row top in content pixels, in 64 bits as in filaEn.
    const qint64 arriba = qint64(fila) * m_altoFila;
    const int altoVista = viewport()->height();
    const int caben = filasEnVista(altoVista);
    QScrollBar *vertical = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        // The bar's value is the row put at the top.
        vertical->setValue(fila);
        break;
    case PositionAtBottom:
        // Example: row 30 with 10 rows fitting gives 21, showing rows 21 to 30; QScrollBar holds a
        // value below 0 to its range.
        vertical->setValue(fila - caben + 1);
        break;
    case PositionAtCenter:
        // Example: with 10 rows fitting, row 30 comes fifth from the top, the view starting at row
        // 26.
        vertical->setValue(fila - (caben - 1) / 2);
        break;
    case EnsureVisible:
        // Only a row partly or wholly outside the viewport scrolls; a row already whole in view
        // stays put.
        if (arriba < verticalOffset())
            vertical->setValue(fila);
        else if (arriba + m_altoFila > verticalOffset() + altoVista)
            vertical->setValue(fila - caben + 1);
        break;
    }

    // Across, by pixels, where the columns do not fit.
    if (!m_titulos->isSectionHidden(index.column())) {
        // Content coordinates, without the scroll offset, to compare with the bar's value.
        const int izquierda = m_titulos->sectionPosition(index.column());
        const int derecha = izquierda + anchoColumna(index.column());
        const int ancho = viewport()->width();
        QScrollBar *barra = horizontalScrollBar();
        // A column wider than the viewport shows its left edge: for one from 300 to 500 in 150
        // pixels, min(300, 350) puts 300 at the left.
        if (izquierda < barra->value())
            barra->setValue(izquierda);
        else if (derecha > barra->value() + ancho)
            barra->setValue(std::min(izquierda, derecha - ancho));
    }
    update(index);
}

QModelIndex Rejilla::indexAt(const QPoint &point) const
{
    const int fila = filaEn(point.y());
    const int columna = columnaEn(point.x());
    // A point above the first row, past the last row or past the last column hits no cell.
    if (fila < 0 || columna < 0)
        return QModelIndex();
    return indiceCelda(fila, columna);
}

QModelIndex Rejilla::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const int filas = cuentaFilas();
    const int columnas = cuentaColumnas();
    if (filas == 0 || columnas == 0)
        return QModelIndex();
    const QModelIndex actual = currentIndex();
    // With no current cell any move lands on the first cell.
    if (!actual.isValid())
        return indiceCelda(0, 0);

    int fila = actual.row();
    int columna = actual.column();
    const int altoVista = viewport()->height();
    switch (cursorAction) {
    // Arrow keys stop at the edges rather than wrapping.
    case MoveUp:
        fila = std::max(0, fila - 1);
        break;
    case MoveDown:
        fila = std::min(filas - 1, fila + 1);
        break;
    case MoveLeft:
        columna = std::max(0, columna - 1);
        break;
    case MoveRight:
        columna = std::min(columnas - 1, columna + 1);
        break;
    // Previous and Next run along the row and then on to the end of the previous row or the start
    // of the next; at the first or last cell they stay.
    case MovePrevious:
        if (columna > 0) {
            --columna;
        } else if (fila > 0) {
            --fila;
            columna = columnas - 1;
        }
        break;
    case MoveNext:
        if (columna < columnas - 1) {
            ++columna;
        } else if (fila < filas - 1) {
            ++fila;
            columna = 0;
        }
        break;
    case MovePageUp: {
        // The row a viewport's height above the current cell's bottom, or the first.
        const int arriba = filaEn(visualRect(actual).bottom() - altoVista);
        // filaEn gives -1 above the first row; the first row is taken then.
        fila = arriba < 0 ? 0 : arriba;
        break;
    }
    case MovePageDown: {
        // The row a viewport's height below the current cell's top, or the last.
        const int abajo = filaEn(visualRect(actual).top() + altoVista);
        // A -1 here is taken as past the end and gives the last row.
        fila = abajo < 0 ? filas - 1 : abajo;
        break;
    }
    case MoveHome:
        columna = 0;
        // Control with Home or End also goes to the first or last row.
        if (modifiers & Qt::ControlModifier)
            fila = 0;
        break;
    case MoveEnd:
        columna = columnas - 1;
        if (modifiers & Qt::ControlModifier)
            fila = filas - 1;
        break;
    }
    return indiceCelda(fila, columna);
}

int Rejilla::horizontalOffset() const
{
    // Across, the bar counts pixels.
    return horizontalScrollBar()->value();
}

int Rejilla::verticalOffset() const
{
    // Scrolled to the end, the last row lies on the viewport's bottom edge.
    const QScrollBar *vertical = verticalScrollBar();
    // Example: 50 rows of 20 in a 150-pixel viewport give a bar from 0 to 43; at 43 the offset is
    // 1000 - 150 = 850, not 860, so row 49 ends on pixel 149 with no strip under it.
    if (vertical->maximum() > 0 && vertical->value() == vertical->maximum())
        return int(std::max<qint64>(0, qint64(cuentaFilas()) * m_altoFila - viewport()->height()));
    // Elsewhere the offset is whole rows, so the top row starts at the top edge.
    return vertical->value() * m_altoFila;
}

bool Rejilla::isIndexHidden(const QModelIndex &index) const
{
    return m_titulos->isSectionHidden(index.column());
}

void Rejilla::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // The cells from one corner to the other; nothing where a corner is outside them.
    const QRect r = rect.normalized();
    const QModelIndex desde = indexAt(r.topLeft());
    const QModelIndex hasta = indexAt(r.bottomRight());
    // Without a selection model there is nothing to select into.
    if (!selectionModel() || !desde.isValid() || !hasta.isValid())
        return;
    // A corner on a disabled cell selects nothing.
    if (!(model()->flags(desde) & Qt::ItemIsEnabled) ||
        !(model()->flags(hasta) & Qt::ItemIsEnabled))
        return;
    // The cells between the corners, whichever way the drag went.
    const QModelIndex arriba =
        indiceCelda(std::min(desde.row(), hasta.row()), std::min(desde.column(), hasta.column()));
    const QModelIndex abajo =
        indiceCelda(std::max(desde.row(), hasta.row()), std::max(desde.column(), hasta.column()));
    selectionModel()->select(QItemSelection(arriba, abajo), command);
}

QRegion Rejilla::visualRegionForSelection(const QItemSelection &selection) const
{
    // Only the part of each range that lies in the viewport.
    const int primera = verticalOffset() / m_altoFila;
    // May name a row past the last one; each range's own bottom limits it.
    const int ultima = (verticalOffset() + viewport()->height()) / m_altoFila;
    QRegion region;
    for (const QItemSelectionRange &rango : selection) {
        // Ranges of another level, and invalid ones, are not drawn.
        if (rango.parent() != rootIndex() || !rango.isValid())
            continue;
        const int arriba = std::max(rango.top(), primera);
        const int abajo = std::min(rango.bottom(), ultima);
        if (arriba > abajo)
            continue;
        // From the left column's left edge to the right column's right edge, with the columns
        // between.
        const int izquierda = m_titulos->sectionViewportPosition(rango.left());
        const int derecha =
            m_titulos->sectionViewportPosition(rango.right()) + anchoColumna(rango.right());
        region += QRect(izquierda, arriba * m_altoFila - verticalOffset(), derecha - izquierda,
                        (abajo - arriba + 1) * m_altoFila);
    }
    return region;
}

void Rejilla::initViewItemOption(QStyleOptionViewItem *option) const
{
    QAbstractItemView::initViewItemOption(option);
    // Selected cells are highlighted over the decoration as well as the text.
    option->showDecorationSelected = true;
}

void Rejilla::paintEvent(QPaintEvent *event)
{
    const int filas = cuentaFilas();
    const int columnas = cuentaColumnas();
    // An empty grid paints nothing, not even lines.
    if (filas == 0 || columnas == 0)
        return;
    QStyleOptionViewItem opcion;
    initViewItemOption(&opcion);

    // Only the rows and columns the area to paint touches, and the lines as far as the
    // last row and the last column reach.
    const int desplazamiento = verticalOffset();
    // The last pixel row of content in viewport coordinates, in 64 bits for large models.
    const qint64 finFilas = qint64(filas) * m_altoFila - desplazamiento - 1;
    const int finColumnas = m_titulos->length() - horizontalOffset() - 1;
    QRect zona = event->rect();
    // An area wholly below the last row or right of the last column has nothing to paint.
    if (zona.top() > finFilas || zona.left() > finColumnas)
        return;
    zona.setBottom(int(std::min<qint64>(zona.bottom(), finFilas)));
    zona.setRight(std::min(zona.right(), finColumnas));
    // Example: area top 0, offset 850, rows of 20: the first row painted is 42.
    const int primera = std::max(0, (zona.top() + desplazamiento) / m_altoFila);
    const int ultima = std::min(filas - 1, (zona.bottom() + desplazamiento) / m_altoFila);

    QPainter pintor(viewport());
    const QItemSelectionModel *seleccion = selectionModel();
    const QModelIndex actual = currentIndex();
    // Focus may sit on the grid or on its viewport; either shows the focus frame on the current
    // cell.
    const bool conFoco = hasFocus() || viewport()->hasFocus();
    for (int fila = primera; fila <= ultima; ++fila) {
        const int y = fila * m_altoFila - desplazamiento;
        for (int columna = 0; columna < columnas; ++columna) {
            if (m_titulos->isSectionHidden(columna))
                continue;
            const int x = m_titulos->sectionViewportPosition(columna);
            const int ancho = anchoColumna(columna);
            if (x + ancho <= zona.left() || x > zona.right())
                continue;
            const QModelIndex indice = indiceCelda(fila, columna);
            QStyleOptionViewItem celda = opcion;
            // One pixel less each way, leaving the right and bottom pixels to the lines.
            celda.rect = QRect(x, y, ancho - 1, m_altoFila - 1);
            if (seleccion && seleccion->isSelected(indice))
                celda.state |= QStyle::State_Selected;
            // A disabled grid leaves each cell as initViewItemOption set it; in an enabled grid a
            // disabled item is drawn with the disabled colours.
            if (opcion.state & QStyle::State_Enabled) {
                if (model()->flags(indice) & Qt::ItemIsEnabled) {
                    celda.palette.setCurrentColorGroup(QPalette::Normal);
                } else {
                    celda.state &= ~QStyle::State_Enabled;
                    celda.palette.setCurrentColorGroup(QPalette::Disabled);
                }
            }
            if (conFoco && indice == actual)
                celda.state |= QStyle::State_HasFocus;
            // The style draws the background and selection first, then the delegate draws the
            // content over it.
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &celda, &pintor, this);
            itemDelegateForIndex(indice)->paint(&pintor, celda, indice);
        }
    }

    // The style's grid line colour; the hint's int is read as a QRgb.
    const QColor colorLineas = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &opcion, this)));
    // Width 0 is a cosmetic pen, one pixel wide whatever the transform.
    pintor.setPen(QPen(colorLineas, 0, Qt::SolidLine));
    for (int fila = primera; fila <= ultima; ++fila) {
        // The bottom pixel row of each row.
        const int y = fila * m_altoFila - desplazamiento + m_altoFila - 1;
        pintor.drawLine(zona.left(), y, zona.right(), y);
    }
    for (int columna = 0; columna < columnas; ++columna) {
        if (m_titulos->isSectionHidden(columna))
            continue;
        // The rightmost pixel column of each column; lines run only down the clipped area, so they
        // stop at the last row.
        const int x = m_titulos->sectionViewportPosition(columna) + anchoColumna(columna) - 1;
        if (x >= zona.left() && x <= zona.right())
            pintor.drawLine(x, zona.top(), x, zona.bottom());
    }
}

void Rejilla::updateGeometries()
{
    // The titles take their preferred height, bounded by their minimum and maximum, or nothing
    // when hidden.
    const int altoTitulos = m_titulos->isHidden()
                                ? 0
                                : qBound(m_titulos->minimumHeight(), m_titulos->sizeHint().height(),
                                         m_titulos->maximumHeight());
    // The viewport starts below the titles, which are placed in the margin above it.
    setViewportMargins(0, altoTitulos, 0, 0);
    const QRect vista = viewport()->geometry();
    m_titulos->setGeometry(vista.left(), vista.top() - altoTitulos, vista.width(), altoTitulos);

    // Where everything fits without scroll bars, there are none.
    const int filas = cuentaFilas();
    const qint64 alto = qint64(filas) * m_altoFila;
    const int ancho = m_titulos->length();
    QSize tamano = viewport()->size();
    // maximumViewportSize is the size with no scroll bars; when all rows and columns fit in it the
    // ranges are worked from it, so one bar's room does not call for the other.
    const QSize sinBarras = maximumViewportSize();
    if (sinBarras.width() >= ancho && sinBarras.height() >= alto)
        tamano = sinBarras;

    // Example: 50 rows of 20 in 150 pixels: 7 rows fit and the bar runs 0 to 43 with a page of 7.
    // Never more than the rows, never under 1.
    const int caben = std::max(1, std::min(filas, tamano.height() / m_altoFila));
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, filas - caben));
    vertical->setPageStep(caben);
    vertical->setSingleStep(1);
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, ancho - tamano.width()));
    horizontal->setPageStep(tamano.width());
    // A step of the horizontal bar moves one row height of pixels.
    horizontal->setSingleStep(m_altoFila);
    m_titulos->setOffset(horizontal->value());
    // A resize can change the offset at the bar's end, which depends on the viewport height, with
    // no scroll; the whole viewport is repainted then and the new offset kept for
    // scrollContentsBy.
    if (verticalOffset() != m_desplazamiento) {
        m_desplazamiento = verticalOffset();
        viewport()->update();
    }

    QAbstractItemView::updateGeometries();
}

void Rejilla::scrollContentsBy(int dx, int dy)
{
    // The titles move with the cells across.
    if (dx)
        m_titulos->setOffset(horizontalOffset());
    // The vertical bar counts rows; the last row may end on the viewport's edge.
    Q_UNUSED(dy);
    const int antes = m_desplazamiento;
    m_desplazamiento = verticalOffset();
    // The viewport moves by the pixels the offset changed, not by dy rows: from 42 to 43 in
    // verticalOffset's example the offset goes from 840 to 850, only 10 pixels.
    QAbstractItemView::scrollContentsBy(dx, antes - m_desplazamiento);
}

void Rejilla::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                          const QList<int> &roles)
{
    // One cell is left to the base class.
    if (topLeft == bottomRight) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // The view would ask where every cell of the range lies; a grid with no editors only
    // paints again what it shows.
    viewport()->update();
#if QT_CONFIG(accessibility)
    // Screen readers get the range as a table change; RejillaAccesible::modelChange then forgets
    // its cells.
    if (QAccessible::isActive() && topLeft.isValid() && bottomRight.isValid()) {
        QAccessibleTableModelChangeEvent cambio(this,
                                                QAccessibleTableModelChangeEvent::DataChanged);
        cambio.setFirstRow(topLeft.row());
        cambio.setFirstColumn(topLeft.column());
        cambio.setLastRow(bottomRight.row());
        cambio.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&cambio);
    }
#endif
}

void Rejilla::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
#if QT_CONFIG(accessibility)
    // The view tells of the focus without saying which cell has it.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent foco(this, QAccessible::Focus);
        // Row times columns plus column, as RejillaAccesible numbers its children.
        foco.setChild(current.row() * cuentaColumnas() + current.column());
        QAccessible::updateAccessibility(&foco);
    }
#endif
}

void Rejilla::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    // New rows widen the vertical scroll range.
    rehacer();
}

int Rejilla::filasEnVista(int altoVista) const
{
    return std::max(1, altoVista / m_altoFila);
}

void Rejilla::rehacer()
{
    // Ranges first, so the repaint uses the new offset.
    updateGeometries();
    viewport()->update();
}

} // namespace pulsara
