/*
 * Checks the Rejilla grid against a QTableView set up the same way over one shared model. Par
 * builds both views side by side. paso drives each scripted step on either view. estado and foto
 * capture what a user would see, and comoLaTabla requires both to match after every step. The
 * other two tests check the grid's geometry arithmetic on a 100000-row model and the table it
 * exposes to screen readers.
 */
#include "phonebook/Rejilla.h"

#include <QAbstractTableModel>
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

using namespace pulsara;

namespace
{

// Rows "fN" and "cN", as many as asked; rows come and go at the end.
class Filas : public QAbstractTableModel
{
public:
    explicit Filas(int filas) : m_filas(filas) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent gets no rows, so the model is a flat table with no children.
        return parent.isValid() ? 0 : m_filas;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        // Column 0 gives "f" and column 1 gives "c" before the row number; row 5, column 1 reads
        // "c5".
        return QStringLiteral("%1%2").arg(index.column() ? 'c' : 'f').arg(index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // These titles are what the accessibility test reads back as column descriptions and
        // header cells.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section ? QStringLiteral("Compañia") : QStringLiteral("Nombre");
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // The begin/end calls bracket the change of m_filas so that views see the old count before and
    // the new one after; an unchanged count emits no signal at all.
    void ponerFilas(int filas)
    {
        if (filas > m_filas) {
            // Going from 5 to 50 rows inserts rows 5 through 49 at the end.
            beginInsertRows(QModelIndex(), m_filas, filas - 1);
            m_filas = filas;
            endInsertRows();
        } else if (filas < m_filas) {
            // Going from 60 to 45 rows removes rows 45 through 59, the tail only.
            beginRemoveRows(QModelIndex(), filas, m_filas - 1);
            m_filas = filas;
            endRemoveRows();
        }
    }

private:
    int m_filas;
};

// The settings both grids share, as the phone book window makes them.
void preparar(QAbstractItemView *v, QHeaderView *titulos, QAbstractItemModel *modelo)
{
    QFont fuente = v->font();
    // A fixed pixel size keeps the text metrics of both views equal, which the image comparison
    // relies on.
    fuente.setPixelSize(13);
    v->setFont(fuente);
    v->setModel(modelo);
    titulos->setFixedHeight(20);
    titulos->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titulos->setSectionResizeMode(QHeaderView::Fixed);
    titulos->setStretchLastSection(false);
    titulos->setSectionsClickable(false);
    titulos->setHighlightSections(false);
    // The two columns cover 245 + 111 = 356 pixels, so x 357 lies right of every cell.
    titulos->resizeSection(0, 245);
    titulos->resizeSection(1, 111);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ContiguousSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setTabKeyNavigation(false);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Two lines of frame, the titles and ten rows and a half.
    v->resize(359, 2 + 20 + 210);
}

// The grid and the table view it stands in for, side by side over one model.
struct Par {
    // Both views get the same settings; the grid's row height of 20 matches the table's fixed
    // vertical sections set below.
    explicit Par(int filas) : modelo(filas)
    {
        preparar(&rejilla, rejilla.titulos(), &modelo);
        rejilla.ponerAltoFila(20);
        preparar(&tabla, tabla.horizontalHeader(), &modelo);
        QHeaderView *lado = tabla.verticalHeader();
        // With its row header hidden, the table's cells start at x 0 as the grid's do.
        lado->hide();
        lado->setMinimumSectionSize(20);
        lado->setDefaultSectionSize(20);
        lado->setSectionResizeMode(QHeaderView::Fixed);
        tabla.setShowGrid(true);
        tabla.setWordWrap(false);
        rejilla.move(0, 0);
        // At x 400 the table sits clear of the grid's 359-pixel width, so neither covers the
        // other.
        tabla.move(400, 0);
        rejilla.show();
        tabla.show();
    }

    // Declared before the views, the model is built first and destroyed last, so neither view
    // outlives it.
    Filas modelo;
    Rejilla rejilla;
    QTableView tabla;
};

// What a user sees of a view: where it stands, what is selected, what the bar shows.
QString estado(QAbstractItemView *v)
{
    // Rows are sorted as text, so "10" comes before "2"; both views are sorted alike, so the
    // comparison holds.
    QStringList seleccion;
    for (const QModelIndex &i : v->selectionModel()->selectedRows())
        seleccion << QString::number(i.row());
    seleccion.sort();
    const QRect vista = v->viewport()->rect();
    const QScrollBar *barra = v->verticalScrollBar();
    // The top row is taken at x 2, inside column 0; current row -1 means no current cell.
    return QStringLiteral("current %1,%2 at %3; selected %4; top row %5 at %6; bar %7 of %8 "
                          "page %9 shown %10")
        .arg(v->currentIndex().row())
        .arg(v->currentIndex().column())
        .arg(v->visualRect(v->currentIndex()).y())
        .arg(seleccion.join(QLatin1Char(' ')))
        .arg(v->indexAt(QPoint(2, 0)).row())
        .arg(v->visualRect(v->indexAt(QPoint(2, 0))).y())
        .arg(barra->value())
        .arg(barra->maximum())
        .arg(barra->pageStep())
        .arg(barra->isVisible())
        .append(QStringLiteral("; bottom row %1").arg(v->indexAt(QPoint(2, vista.bottom())).row()));
}

// The view as it looks with the focus, in the active window.
QImage foto(QAbstractItemView *v)
{
    // An active window with the focus gives both views the same selection colours, and processing
    // events lets the repaint finish before the grab.
    QApplication::setActiveWindow(v);
    v->setFocus();
    QCoreApplication::processEvents();
    return v->grab().toImage();
}

// Runs one step, written as "key:Name[+shift|+ctrl]", "click:ROW[+shift]", "wheel:STEPS",
// "rows:N" (the model's row count) or "go:ROW" (the current cell), on one view.
void paso(QAbstractItemView *v, Filas &modelo, const QString &texto)
{
    // "click:5+shift" splits into "click" and "5+shift", and arg then holds "5" and "shift".
    const QStringList partes = texto.split(QLatin1Char(':'));
    const QStringList arg = partes.value(1).split(QLatin1Char('+'));
    Qt::KeyboardModifiers mods;
    if (arg.contains(QStringLiteral("shift")))
        mods |= Qt::ShiftModifier;
    if (arg.contains(QStringLiteral("ctrl")))
        mods |= Qt::ControlModifier;
    const QString que = partes.value(0);
    if (que == QLatin1String("key")) {
        static const QHash<QString, Qt::Key> teclas = {
            {"Down", Qt::Key_Down},     {"Up", Qt::Key_Up},     {"PageDown", Qt::Key_PageDown},
            {"PageUp", Qt::Key_PageUp}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End},
            {"Right", Qt::Key_Right},   {"Left", Qt::Key_Left}};
        QTest::keyClick(v, teclas.value(arg.value(0)), mods);
    } else if (que == QLatin1String("click")) {
        const QModelIndex i = v->model()->index(arg.value(0).toInt(), 0);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, mods, v->visualRect(i).center());
    } else if (que == QLatin1String("wheel")) {
        const QPoint en = v->viewport()->rect().center();
        // Each step is one downward notch of -120; "wheel:-2" gives +240 and scrolls up.
        QWheelEvent rueda(en, v->viewport()->mapToGlobal(en), QPoint(),
                          QPoint(0, -120 * arg.value(0).toInt()), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(v->viewport(), &rueda);
    } else if (que == QLatin1String("rows")) {
        // A row change acts on the shared model, so both views see it at once.
        modelo.ponerFilas(arg.value(0).toInt());
    } else if (que == QLatin1String("go")) {
        v->setCurrentIndex(v->model()->index(arg.value(0).toInt(), 0));
    } else {
        // An unknown step name marks the test as failed.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + texto));
    }
}

} // namespace

class TstRejilla : public QObject
{
    Q_OBJECT
private slots:
    void comoLaTabla_data();
    void comoLaTabla();
    void posiciones();
    void accesible();
};

void TstRejilla::comoLaTabla_data()
{
    QTest::addColumn<int>("filas");
    QTest::addColumn<QStringList>("pasos");
    // Three rows fit in the ten and a half visible, so no scroll bar appears.
    QTest::newRow("few rows, no bar") << 3 << QStringList{"go:0", "key:Down", "key:Down"};
    QTest::newRow("empty") << 0 << QStringList{"key:Down"};
    QTest::newRow("down and up past the ends")
        << 40 << QStringList{"go:0", "key:Up", "key:Down", "key:Down", "key:Up"};
    // Five pages down from row 0 reach the end of 40 rows, and four pages up come back.
    QTest::newRow("pages down and up")
        << 40 << QStringList{"go:0",         "key:PageDown", "key:PageDown", "key:PageDown",
                             "key:PageDown", "key:PageDown", "key:PageUp",   "key:PageUp",
                             "key:PageUp",   "key:PageUp"};
    QTest::newRow("to the last row and back")
        << 1000 << QStringList{"go:0", "key:End+ctrl", "key:Up", "key:Up", "key:Home+ctrl"};
    QTest::newRow("columns") << 40 << QStringList{"go:3",     "key:Right", "key:End",
                                                  "key:Left", "key:Home",  "key:Down"};
    QTest::newRow("clicks and a range")
        << 40 << QStringList{"go:0", "click:2", "click:5+shift", "key:Down+shift", "click:4"};
    QTest::newRow("the wheel") << 40 << QStringList{"go:0",     "wheel:1",  "wheel:1",
                                                    "wheel:20", "wheel:-2", "click:20"};
    // Rows are removed under and above the current row while it is the last one.
    QTest::newRow("rows go while at the end")
        << 60 << QStringList{"go:0", "key:End+ctrl", "rows:45", "rows:12", "rows:9", "rows:30"};
    QTest::newRow("rows come while at the top")
        << 5 << QStringList{"go:1", "rows:50", "key:PageDown"};
}

void TstRejilla::comoLaTabla()
{
    // The grid looks and moves as the table view it replaces, step by step.
    QFETCH(int, filas);
    QFETCH(QStringList, pasos);
    // A fresh pair for each data row, destroyed when the row ends.
    Par par(filas);
    QVERIFY(QTest::qWaitForWindowExposed(&par.rejilla));
    QVERIFY(QTest::qWaitForWindowExposed(&par.tabla));
    for (const QString &p : std::as_const(pasos)) {
        paso(&par.rejilla, par.modelo, p);
        // The row change has already reached the model, so repeating it for the table would change
        // nothing.
        if (!p.startsWith(QLatin1String("rows")))
            paso(&par.tabla, par.modelo, p);
        // The table view lays itself out again a moment after rows come or go.
        QTRY_COMPARE(estado(&par.rejilla), estado(&par.tabla));
        const QImage a = foto(&par.rejilla), b = foto(&par.tabla);
        QCOMPARE(a, b);
    }
}

void TstRejilla::posiciones()
{
    // Positions are row number times row height, down to the last row of a large model;
    // nothing lies below the last row or right of the last column.
    Par par(100000);
    Rejilla &g = par.rejilla;
    QCOMPARE(g.cuentaFilas(), 100000);
    QCOMPARE(g.anchoColumna(0), 245);
    QCOMPARE(g.anchoColumna(1), 111);
    QCOMPARE(g.altoFila(7), 20);
    QCOMPARE(g.altoFila(100000), 0);
    // Row 3 times 20 gives y 60 and column 1 starts at 245; the cell is one pixel short of its
    // section each way, giving 110 by 19.
    QCOMPARE(g.visualRect(par.modelo.index(3, 1)), QRect(245, 60, 110, 19));
    QCOMPARE(g.indexAt(QPoint(250, 61)), par.modelo.index(3, 1));
    // x 357 is past 245 + 111, so no column lies there.
    QCOMPARE(g.indexAt(QPoint(357, 61)), QModelIndex());

    g.ponerCeldaActual(99999, 0);
    const QRect ultima = g.visualRect(g.currentIndex());
    // Made current, the last row is scrolled so that its cell ends one line above the viewport's
    // bottom edge.
    QCOMPARE(ultima.bottom() + 1, g.viewport()->height() - 1);
    // The line just below the cell still belongs to the last row; one line further down is past
    // every row.
    QCOMPARE(g.filaEn(ultima.bottom() + 1), 99999);
    QCOMPARE(g.filaEn(ultima.bottom() + 2), -1);
    QCOMPARE(g.indexAt(ultima.center()).row(), 99999);
    // The bar counts rows, so a 210-pixel viewport holds 10 whole rows and gives a maximum of
    // 99990.
    QCOMPARE(g.verticalScrollBar()->maximum(), 100000 - g.viewport()->height() / 20);
}

void TstRejilla::accesible()
{
    // A screen reader reads the grid as a table of its cells, by row and column.
    Par par(12);
    Rejilla &g = par.rejilla;
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // The current row is also the selected one, as selectedRows shows next.
    g.ponerCeldaActual(2, 0);
    QAccessibleInterface *tabla = QAccessible::queryAccessibleInterface(&g);
    QVERIFY(tabla);
    QCOMPARE(tabla->role(), QAccessible::Table);
    QAccessibleTableInterface *t = tabla->tableInterface();
    QVERIFY(t);
    QCOMPARE(t->rowCount(), 12);
    QCOMPARE(t->columnCount(), 2);
    QCOMPARE(t->columnDescription(1), QStringLiteral("Compañia"));
    QCOMPARE(t->selectedRows(), QList<int>{2});
    QVERIFY(t->isRowSelected(2));
    // 12 rows of 2 cells give 24 children; the headers are not counted among them.
    QCOMPARE(tabla->childCount(), 24);

    QAccessibleInterface *celda = t->cellAt(5, 1);
    QVERIFY(celda);
    QCOMPARE(celda->role(), QAccessible::Cell);
    QCOMPARE(celda->text(QAccessible::Name), QStringLiteral("c5"));
    QCOMPARE(celda->parent(), tabla);
    // The child index is row times columns plus column: 5 * 2 + 1 = 11.
    QCOMPARE(tabla->indexOfChild(celda), 11);
    QCOMPARE(tabla->child(11), celda);
    QCOMPARE(t->cellAt(5, 1), celda);
    const QRect donde = celda->rect();
    QCOMPARE(donde.size(), QSize(110, 19));
    QCOMPARE(tabla->childAt(donde.center().x(), donde.center().y()), celda);
    QVERIFY(!celda->state().invisible);
    // Row 11 lies below the ten and a half visible rows.
    QVERIFY(t->cellAt(11, 0)->state().invisible);
    // Each cell has its column's title as its column header, the same object for every cell
    // of the column.
    const QList<QAccessibleInterface *> titulos = celda->tableCellInterface()->columnHeaderCells();
    QCOMPARE(titulos.size(), 1);
    QCOMPARE(titulos[0]->role(), QAccessible::ColumnHeader);
    QCOMPARE(titulos[0]->text(QAccessible::Name), QStringLiteral("Compañia"));
    // Every cell of a column returns the same header object.
    QCOMPARE(t->cellAt(0, 1)->tableCellInterface()->columnHeaderCells(), titulos);
    QCOMPARE(t->cellAt(0, 0)->tableCellInterface()->columnHeaderCells().value(0)->text(
                 QAccessible::Name),
             t->columnDescription(0));
    QVERIFY(!titulos[0]->state().invisible);

    // A range of rows, selected with the keyboard: each row once, every cell of them.
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(t->selectedRows(), QList<int>({2, 3, 4}));
    // Three rows of two columns make 6 selected cells.
    QCOMPARE(t->selectedCellCount(), 6);
    QCOMPARE(t->selectedCells().size(), 6);
    // Unselecting the middle row splits the range in two.
    QVERIFY(t->unselectRow(3));
    QCOMPARE(t->selectedRows(), QList<int>({2, 4}));

    // Selecting a row through the interface also moves the current row there and replaces the
    // selection.
    QVERIFY(t->selectRow(7));
    QCOMPARE(g.filaActual(), 7);
    QCOMPARE(t->selectedRows(), QList<int>{7});
    QCOMPARE(tabla->focusChild()->text(QAccessible::Name), QStringLiteral("f7"));

    // Rows that go take their cells with them.
    par.modelo.ponerFilas(4);
    QCOMPARE(t->rowCount(), 4);
    QVERIFY(!t->cellAt(5, 1));
    QCOMPARE(t->cellAt(3, 1)->text(QAccessible::Name), QStringLiteral("c3"));
    // Child 8 would be row 4, column 0, which went with the rows.
    QVERIFY(!tabla->child(8));
}

// QTEST_MAIN creates the application object the widgets need, then runs the slots.
QTEST_MAIN(TstRejilla)
#include "tst_rejilla.moc"
