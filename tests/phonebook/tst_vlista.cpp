/*
 * Drives the whole program through its phone book window and entry dialog with Qt Test, building
 * it fresh in a temporary folder for each test. arrancar writes the starting nombres.txt from
 * "nombre|destino|compania" strings, builds the Programa and waits for its main window to become
 * active. conLista registers a handler for the next modal window and then clicks the "lista"
 * button, so the handler runs while the phone book's own modal loop is open; conDetalles nests the
 * same way for the dialog that a command opens. The tests check what the grid shows, what picking
 * a row puts into the main window, how adding, editing and deleting change the Listin, and what
 * closing the program writes back to disk.
 */
#include "TestSupport.h"

#include "app/Programa.h"
#include "phonebook/Listin.h"
#include "phonebook/TVDetalles.h"
#include "phonebook/TVLista.h"
#include "platform/TextEdits.h"
#include "shell/Colores.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace pulsara;

// The window's controls, by their object names.
Rejilla *Direcciones(const QObject *v)
{
    // Each lookup searches under the object it is given, so one helper serves the shown phone
    // book, the entry dialog or the hidden copy returned by listaOculta.
    return test::control<Rejilla>(v, "Direcciones");
}

QToolButton *DBoton1(const QObject *v)
{
    return test::control<QToolButton>(v, "DBoton1");
}

QToolButton *DBoton2(const QObject *v)
{
    return test::control<QToolButton>(v, "DBoton2");
}

QToolButton *DBoton3(const QObject *v)
{
    return test::control<QToolButton>(v, "DBoton3");
}

QMenu *Menu(const QObject *v)
{
    return test::control<QMenu>(v, "Menu");
}

QAction *Anadir1(const QObject *v)
{
    return test::control<QAction>(v, "Anadir1");
}

QAction *Editar1(const QObject *v)
{
    return test::control<QAction>(v, "Editar1");
}

QAction *Borrar1(const QObject *v)
{
    return test::control<QAction>(v, "Borrar1");
}

// The window's controls, by their object names.
QLabel *Label2(const QObject *v)
{
    return test::control<QLabel>(v, "Label2");
}

QComboBox *combo(const QObject *v)
{
    return test::control<QComboBox>(v, "combo");
}

// The entry dialog and the main window each have an Edit1. This helper is used on the dialog, and
// the tests reach the main window's one through w->findChild.
LineEdit *Edit1(const QObject *v)
{
    return test::control<LineEdit>(v, "Edit1");
}

LineEdit *Edit2(const QObject *v)
{
    return test::control<LineEdit>(v, "Edit2");
}

QPushButton *BitBtn1(const QObject *v)
{
    return test::control<QPushButton>(v, "BitBtn1");
}

QPushButton *BitBtn2(const QObject *v)
{
    return test::control<QPushButton>(v, "BitBtn2");
}

namespace
{

// "nombre|destino|compania"
TEntrada entrada(const QString &texto)
{
    // value() returns an empty string for a missing part, so "Ana|0|" has an empty operator, and
    // "Berta" alone has an empty destination and an empty operator.
    const QStringList partes = texto.split(QLatin1Char('|'));
    return TEntrada{partes.value(0), partes.value(1), partes.value(2)};
}

QByteArray fichero(const QStringList &entradas)
{
    // Records are joined with nothing between them. The tests below expect a file of n entries to
    // be n * 153 bytes, so each encoded record has one fixed length.
    QByteArray datos;
    for (const QString &e : entradas)
        datos += listin::codificar(entrada(e));
    return datos;
}

QStringList contenido(const Listin &l)
{
    QStringList out;
    // Listin numbers its entries from 1 up to cuenta() inclusive, so an empty phone book gives an
    // empty list here.
    for (int n = 1; n <= l.cuenta(); ++n) {
        const TEntrada e = l.entrada(n);
        out << e.nombre + "|" + e.destino + "|" + e.compania;
    }
    return out;
}

// The grid's rows as "nombre|compania".
QStringList filas(const QAbstractItemView *grid)
{
    QStringList out;
    const QAbstractItemModel *m = grid->model();
    // Only the name column and the operator column are read; the grid has no destination column.
    // An empty phone book still shows one blank row, which reads as "|".
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString() + "|" + m->index(r, 1).data().toString();
    return out;
}

// Types the text as key presses, each with the character it types.
void teclear(QWidget *w, const QString &texto)
{
    for (const QChar c : texto) {
        // The key code is the character in upper case, which is how Qt codes letter keys, while
        // the event text keeps the real case: "ana" sends Key_A, Key_N and Key_A with the texts
        // "a", "n" and "a". A letter such as "Ñ" goes through the same way, with its own character
        // code as the key.
        const int tecla = c.toUpper().unicode();
        QKeyEvent pulsada(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &pulsada);
        QKeyEvent soltada(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &soltada);
    }
}

// These three are already in name order: a MoviStar number, a "Sin Compañia" address and an Airtel
// number. The grid shows them as rows 1 to 3: Ana, Luis and Pepe.
const QStringList kTres = {"Ana|600111222|MoviStar", "Luis|luis@correo.es|Sin Compañia",
                           "Pepe|607333444|Airtel"};

} // namespace

// The phone book window and the entry dialog, in a whole program started in a temporary
// folder.
class TstVLista : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void arranqueConFicheroDanado();
    void nombresAccesibles();
    void abrir_data();
    void abrir();
    void rejilla_data();
    void rejilla();
    void elegirConTecla_data();
    void elegirConTecla();
    void teclasQueSoloMueven_data();
    void teclasQueSoloMueven();
    void elegirConDobleClic();
    void elegirConListaVacia_data();
    void elegirConListaVacia();
    void elegirElPrimeroDeIgualNombre();
    void elegirCompaniaCualquiera_data();
    void elegirCompaniaCualquiera();
    void cierreSinElegir();
    void colorAlActivar();
    void rotacionNombraAlElegido();
    void anadir_data();
    void anadir();
    void editar_data();
    void editar();
    void cerrarSinGuardar_data();
    void cerrarSinGuardar();
    void aceptarConEnter();
    void cortaA50();
    void borrar_data();
    void borrar();
    void rotuloDelSegundoCampo_data();
    void rotuloDelSegundoCampo();
    void filtroDelSegundoCampo_data();
    void filtroDelSegundoCampo();
    void filtroNoCortaLoQueHay();
    void resaltadoEnElDialogo();
    void reinicioConservaLoHecho();
    void borrarTodoYCerrar();
    void cierreFallido();
    void cierreFallidoConservaElFichero();
    void cierreConListinIlegible();
    void muchasEntradas();
    void posicionesGuardadas();
    void menuConTeclado();

private:
    // When no entries are given, no nombres.txt is written, so the program starts with no phone
    // book file at all.
    void arrancar(const QStringList &entradas = {});
    // Opens the phone book with the "Listín" button and runs the action while it is open;
    // closes it afterwards if the action left it open.
    void conLista(const std::function<void(TVLista *)> &accion);
    // Runs the action on the entry dialog that the trigger opens; cancels it afterwards if
    // the action left it open.
    void conDetalles(TVLista *lista, const std::function<void()> &abrir,
                     const std::function<void(TVDetalles *)> &accion);

    // init replaces this for every test, so no test sees another test's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Programa> m_p;
    // Points at the program's principal member, so it must be cleared whenever m_p is reset.
    TVPrincipal *w = nullptr;
};

void TstVLista::initTestCase()
{
    test::prepareApplication();
}

void TstVLista::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstVLista::cleanup()
{
    // The program is destroyed first, while its folder still exists. w is cleared because it
    // points into the program.
    m_p.reset();
    w = nullptr;
    m_dir.reset();
}

void TstVLista::arrancar(const QStringList &entradas)
{
    if (!entradas.isEmpty())
        test::writeFile(m_dir->filePath("nombres.txt"), fichero(entradas));
    m_p = std::make_unique<Programa>(m_dir->path(), test::opcionesEnvio());
    w = &m_p->principal;
    m_p->mostrar();
    // The tests send clicks and keys to the main window, so they start only once that window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void TstVLista::conLista(const std::function<void(TVLista *)> &accion)
{
    bool visto = false;
    // The handler is registered before the click because the click does not return until the modal
    // phone book closes; visto is read only after that.
    test::onNextModal(w, [&](QWidget *modal) {
        // A QPointer is used because the action may close the window, and a closed phone book is
        // released (see abrir). The pointer then reads null instead of dangling.
        QPointer<TVLista> lista = qobject_cast<TVLista *>(modal);
        visto = lista != nullptr;
        if (lista)
            accion(lista);
        // A window that the action already closed is left alone. Any other modal window is closed
        // so that the click returns, and visto stays false so that the QVERIFY below fails.
        if (lista && lista->isVisible())
            lista->close();
        else if (!lista)
            modal->close();
    });
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("lista")), Qt::LeftButton);
    QVERIFY(visto);
}

void TstVLista::conDetalles(TVLista *lista, const std::function<void()> &abrir,
                            const std::function<void(TVDetalles *)> &accion)
{
    bool visto = false;
    // Uses the same pattern as conLista, but on the phone book window. A dialog left open is
    // rejected, so it ends the way a cancel does.
    test::onNextModal(lista, [&](QWidget *modal) {
        QPointer<TVDetalles> d = qobject_cast<TVDetalles *>(modal);
        visto = d != nullptr;
        if (d)
            accion(d);
        if (d && d->isVisible())
            d->reject();
        else if (!d)
            modal->close();
    });
    abrir();
    QVERIFY(visto);
}

void TstVLista::arranqueConFicheroDanado()
{
    // Two whole records and a piece; the store exists but is not counted after the failure.
    test::writeFile(m_dir->filePath("nombres.txt"), fichero(kTres.mid(0, 2)) + "trozo");
    test::writeFile(m_dir->filePath("almacen.txt"), QByteArray(212, 'x'));
    test::BoxSeen caja;
    // The error box appears while the program starts, so its answer is set up on the test object
    // before arrancar is called.
    test::answerNextBox(this, caja);
    arrancar();
    QVERIFY(caja.seen);
    // The file is named under the error.
    QCOMPARE(caja.text,
             QStringLiteral("Read beyond end of file.\n") + m_dir->filePath("nombres.txt"));
    QCOMPARE(caja.icon, QMessageBox::Critical);
    // The two whole records are kept and the trailing piece is dropped.
    QCOMPARE(contenido(w->listin()), kTres.mid(0, 2));
    QCOMPARE(w->almacenados, 0);
    QCOMPARE(w->windowTitle(), QStringLiteral("Pulsara V4.5"));
}

// The grid and the entry dialog's operator box are named for a screen reader; the box by
// its label, not by its value.
void TstVLista::nombresAccesibles()
{
    arrancar(kTres);
    QString rejilla, caja, lineaCaja;
    conLista([&](TVLista *lista) {
        rejilla =
            QAccessible::queryAccessibleInterface(Direcciones(lista))->text(QAccessible::Name);
        conDetalles(
            lista, [&] { DBoton1(lista)->click(); },
            [&](TVDetalles *d) {
                // Picking item 1 gives the box a value. A name that still equals the label shows
                // that the name does not come from the value.
                combo(d)->setCurrentIndex(1);
                caja = QAccessible::queryAccessibleInterface(combo(d))->text(QAccessible::Name);
                lineaCaja = QAccessible::queryAccessibleInterface(combo(d)->lineEdit())
                                ->text(QAccessible::Name);
            });
    });
    QCOMPARE(rejilla, QStringLiteral("Entradas del listín"));
    QCOMPARE(caja, QStringLiteral("Compañia"));
    QCOMPARE(lineaCaja, QStringLiteral("Compañia"));
    // The main window's operator box is named "Combo", while the dialog's box is named "combo".
    QAccessibleInterface *principal =
        QAccessible::queryAccessibleInterface(w->findChild<QComboBox *>(QStringLiteral("Combo")));
    QCOMPARE(principal->text(QAccessible::Name), QStringLiteral("Compañia"));
    // Its drop-down list, a child of its own, is named too.
    QCOMPARE(principal->child(0)->role(), QAccessible::List);
    QCOMPARE(principal->child(0)->text(QAccessible::Name), QStringLiteral("Lista de compañías"));
}

void TstVLista::abrir_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("the Listín button") << false;
    QTest::newRow("the Listín Telefonico menu item") << true;
}

void TstVLista::abrir()
{
    QFETCH(bool, menu);
    arrancar(kTres);
    // The program keeps a hidden phone book that is also named VLista. Opening the phone book
    // creates a second one instead of showing this one.
    QVERIFY(!m_p->principal.listaOculta()->isVisible());
    QCOMPARE(m_p->principal.listaOculta()->objectName(), QStringLiteral("VLista"));

    QPointer<TVLista> abierta;
    bool otraQueLaOculta = false;
    bool modal = false;
    test::onNextModal(w, [&](QWidget *m) {
        abierta = qobject_cast<TVLista *>(m);
        otraQueLaOculta = abierta && abierta != m_p->principal.listaOculta();
        modal = m->isModal();
        m->close();
    });
    if (menu)
        w->findChild<QAction *>(QStringLiteral("MListin"))->trigger();
    else
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("lista")), Qt::LeftButton);
    QVERIFY(otraQueLaOculta);
    QVERIFY(modal);
    // Released when it closes.
    QVERIFY(abierta.isNull());

    conLista([&](TVLista *l) {
        QCOMPARE(l->objectName(), QStringLiteral("VLista"));
        QCOMPARE(l->parentWidget(), w);
        QCOMPARE(l->windowTitle(), QStringLiteral("Listín telefonico"));
        // The inner width: 386 pixels outside, with a sizing frame of 4 on each side.
        QCOMPARE(l->width(), 378);
        QCOMPARE(l->minimumWidth(), 378);
        QCOMPARE(l->maximumWidth(), 378);
        QVERIFY(l->maximumHeight() > l->minimumHeight());
        QVERIFY(!(l->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(l->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(l->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(l->palette().color(QPalette::Window), colores::aQColor(w->color()));

        const Rejilla *g = Direcciones(l);
        QCOMPARE(g->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nombre"));
        QCOMPARE(g->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Compañia"));
        QCOMPARE(g->anchoColumna(0), 245);
        QCOMPARE(g->anchoColumna(1), 111);
        QCOMPARE(g->altoFila(0), 20);
        // Inside its margins the grid holds its two columns and their lines, and no more.
        QCOMPARE(g->geometry().left(), 9);
        QCOMPARE(l->width() - 1 - g->geometry().right(), 10);
        QCOMPARE(g->viewport()->width(), 245 + 111 + 1);
        QCOMPARE(g->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(g->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(g->filaActual(), 0);

        // Each button shares its caption with its menu item. The stored hint has an empty part
        // before the "|", and no button carries a tooltip.
        const QList<std::tuple<QToolButton *, QAction *, QString, QString>> comandos = {
            {DBoton1(l), Anadir1(l), "Añadir", "|Añadir entrada"},
            {DBoton2(l), Editar1(l), "Editar", "|Editar entrada"},
            {DBoton3(l), Borrar1(l), "Borrar", "|Borrar entrada"}};
        for (const auto &[boton, item, texto, pista] : comandos) {
            QCOMPARE(boton->text(), texto);
            QCOMPARE(item->text(), texto);
            QCOMPARE(hints::storedHint(boton), pista);
            QVERIFY(boton->font().bold());
            QVERIFY(!boton->icon().isNull());
            QVERIFY(!item->icon().isNull());
            QCOMPARE(boton->height(), 22);
            QVERIFY(boton->toolTip().isEmpty());
        }
        QCOMPARE(DBoton1(l)->width(), 129);
        QCOMPARE(DBoton2(l)->width(), 128);
        QCOMPARE(DBoton3(l)->width(), 120);
        QCOMPARE(Menu(l)->actions(), QList<QAction *>({Anadir1(l), Editar1(l), Borrar1(l)}));
        // Every caption fits its button.
        for (QToolButton *b : {DBoton1(l), DBoton2(l), DBoton3(l)})
            QVERIFY(b->sizeHint().width() <= b->width());
    });
}

void TstVLista::rejilla_data()
{
    // An empty phone book gives one blank row, with Editar and Borrar disabled. Otherwise there is
    // one row per entry in file order (Zoe, ana, Bea), with the operator text exactly as stored,
    // including the "Elige Compañia..." prompt.
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<QStringList>("filas");
    QTest::addColumn<bool>("disponibles");
    QTest::newRow("empty: one blank row, nothing to edit or delete")
        << QStringList() << QStringList({"|"}) << false;
    QTest::newRow("one row per entry, the operator as stored")
        << QStringList({"Zoe|600|MoviStar", "ana|a@b.c|Elige Compañia...", "Bea|1|Vodafone"})
        << QStringList({"Zoe|MoviStar", "ana|Elige Compañia...", "Bea|Vodafone"}) << true;
}

void TstVLista::rejilla()
{
    QFETCH(QStringList, entradas);
    QFETCH(QStringList, filas);
    QFETCH(bool, disponibles);
    arrancar(entradas);
    conLista([&](TVLista *l) {
        QCOMPARE(::filas(Direcciones(l)), filas);
        QVERIFY(DBoton1(l)->isEnabled());
        QVERIFY(Anadir1(l)->isEnabled());
        QCOMPARE(DBoton2(l)->isEnabled(), disponibles);
        QCOMPARE(DBoton3(l)->isEnabled(), disponibles);
        QCOMPARE(Editar1(l)->isEnabled(), disponibles);
        QCOMPARE(Borrar1(l)->isEnabled(), disponibles);
    });
}

void TstVLista::elegirConTecla_data()
{
    QTest::addColumn<int>("tecla");
    // Every key listed here picks the current row and closes the phone book, Escape and Backspace
    // included. teclasQueSoloMueven covers the keys that do not pick.
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    QTest::newRow("a letter") << int(Qt::Key_P);
    QTest::newRow("a digit") << int(Qt::Key_7);
}

void TstVLista::elegirConTecla()
{
    QFETCH(int, tecla);
    arrancar(kTres);
    bool abiertaTrasLaTecla = true;
    conLista([&](TVLista *l) {
        // Two Downs from row 1 reach row 3, Pepe, whose number and Airtel operator then go to the
        // main window.
        QTest::keyClick(Direcciones(l), Qt::Key_Down);
        QTest::keyClick(Direcciones(l), Qt::Key_Down);
        QTest::keyClick(Direcciones(l), Qt::Key(tecla));
        abiertaTrasLaTecla = l->isVisible();
    });
    QVERIFY(!abiertaTrasLaTecla);
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(),
             QStringLiteral("607333444"));
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->currentText(),
             QStringLiteral("Airtel"));
    // de_listin becomes 1 once an entry is picked; a close without a pick leaves it at 0 (see
    // teclasQueSoloMueven and cierreSinElegir).
    QCOMPARE(w->de_listin, quint8(1));
    QCOMPARE(w->nombre_destinatario, QStringLiteral("Pepe"));
    // The compose panel labelled the recipient box for the operator.
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Numero de telefono"));
}

void TstVLista::teclasQueSoloMueven_data()
{
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("fila"); // the current row afterwards, from row 2
    // From row 2, Down, Page Down and End reach the last row, 3, while Up, Page Up and Home reach
    // the first. Tab leaves the row unchanged, and the window stays open for every one of these
    // keys.
    QTest::newRow("Down") << int(Qt::Key_Down) << 3;
    QTest::newRow("Up") << int(Qt::Key_Up) << 1;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 3;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 1;
    QTest::newRow("Home") << int(Qt::Key_Home) << 1;
    QTest::newRow("End") << int(Qt::Key_End) << 3;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << 2;
}

void TstVLista::teclasQueSoloMueven()
{
    QFETCH(int, tecla);
    QFETCH(int, fila);
    arrancar(kTres);
    bool abierta = false;
    int actual = -1;
    conLista([&](TVLista *l) {
        QTest::keyClick(Direcciones(l), Qt::Key_Down);
        QTest::keyClick(Direcciones(l), Qt::Key(tecla));
        abierta = l->isVisible();
        actual = l->filaActual();
    });
    QVERIFY(abierta);
    QCOMPARE(actual, fila);
    QCOMPARE(w->de_listin, quint8(0));
    QVERIFY(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text().isEmpty());
}

void TstVLista::elegirConDobleClic()
{
    arrancar(kTres);
    bool abierta = true;
    conLista([&](TVLista *l) {
        Rejilla *g = Direcciones(l);
        // A double-click: a click, then the second press.
        const QPoint celda = g->visualRect(g->model()->index(1, 1)).center();
        // The first click makes the cell current, and the second press then arrives as the
        // double-click. Row index 1 is Luis, whose address switches the compose label.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celda);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, celda);
        abierta = l->isVisible();
    });
    QVERIFY(!abierta);
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(),
             QStringLiteral("luis@correo.es"));
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->currentText(),
             QStringLiteral("Sin Compañia"));
    QCOMPARE(w->nombre_destinatario, QStringLiteral("Luis"));
    QCOMPARE(w->de_listin, quint8(1));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Dirección Correo"));
}

void TstVLista::elegirConListaVacia_data()
{
    QTest::addColumn<bool>("dobleClic");
    QTest::newRow("a double-click") << true;
    QTest::newRow("a character key") << false;
}

void TstVLista::elegirConListaVacia()
{
    QFETCH(bool, dobleClic);
    // No file is written, so the grid holds only its blank row.
    arrancar();
    // These values are set beforehand to show that a pick on the blank row leaves them untouched,
    // even though the window still closes.
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("600000000"));
    w->nombre_destinatario = QStringLiteral("antes");
    bool abierta = true;
    conLista([&](TVLista *l) {
        Rejilla *g = Direcciones(l);
        if (dobleClic)
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {},
                               g->visualRect(g->model()->index(0, 0)).center());
        else
            QTest::keyClick(g, Qt::Key_A);
        abierta = l->isVisible();
    });
    QVERIFY(!abierta);
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(),
             QStringLiteral("600000000"));
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->currentText(),
             QStringLiteral("Elige Compañia..."));
    QCOMPARE(w->de_listin, quint8(0));
    QCOMPARE(w->nombre_destinatario, QStringLiteral("antes"));
}

void TstVLista::elegirElPrimeroDeIgualNombre()
{
    // The entries stay in file order, unsorted. ponerCeldaActual takes a 0-based row, so row 2 is
    // the second Pepe.
    arrancar({"Pepe|111|MoviStar", "Ana|0|", "Pepe|222|Airtel"});
    // Picking the second Pepe's row gives the first Pepe's number and operator.
    conLista([&](TVLista *l) {
        Direcciones(l)->ponerCeldaActual(2, 0);
        QTest::keyClick(Direcciones(l), Qt::Key_Return);
    });
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(), QStringLiteral("111"));
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->currentText(),
             QStringLiteral("MoviStar"));

    // Editar and Borrar on that row act on the second Pepe itself.
    QString enElDialogo;
    conLista([&](TVLista *l) {
        Direcciones(l)->ponerCeldaActual(2, 0);
        conDetalles(
            l, [&] { DBoton2(l)->click(); },
            [&](TVDetalles *d) {
                enElDialogo = Edit2(d)->text();
                d->reject();
            });
        // Borrar, run right after the cancelled edit, deletes that same second Pepe and leaves
        // Ana.
        DBoton3(l)->click();
    });
    QCOMPARE(enElDialogo, QStringLiteral("222"));
    QCOMPARE(contenido(w->listin()), QStringList({"Pepe|111|MoviStar", "Ana|0|"}));
}

void TstVLista::elegirCompaniaCualquiera_data()
{
    // Lower-case "airtel" still counts as a phone operator. AmenaPolis is labelled for a number in
    // the compose panel but disables Almacenar; the entry dialog, by contrast, labels it for an
    // address (see rotuloDelSegundoCampo).
    QTest::addColumn<QString>("compania");
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<bool>("almacenar");
    QTest::newRow("the prompt: an address") << "Elige Compañia..."
                                            << "Dirección Correo" << true;
    QTest::newRow("an operator in lower case: a number") << "airtel"
                                                         << "Numero de telefono" << true;
    QTest::newRow("AmenaPolis: a number, nothing to store") << "AmenaPolis"
                                                            << "Numero de telefono" << false;
    QTest::newRow("any other text: an address") << "Vodafone"
                                                << "Dirección Correo" << true;
}

void TstVLista::elegirCompaniaCualquiera()
{
    QFETCH(QString, compania);
    QFETCH(QString, rotulo);
    QFETCH(bool, almacenar);
    arrancar({"Eva|699|" + compania});
    // Space picks the only row.
    conLista([&](TVLista *l) { QTest::keyClick(Direcciones(l), Qt::Key_Space); });
    // The text goes into the operator box unchanged, and the compose panel follows it.
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->currentText(), compania);
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Label1"))->text(), rotulo);
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("Almacenar"))->isEnabled(), almacenar);
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(), QStringLiteral("699"));
}

void TstVLista::cierreSinElegir()
{
    arrancar(kTres);
    w->findChild<LineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("x@y.z"));
    // A close with no pick keeps whatever the main window already held.
    conLista([&](TVLista *l) { l->close(); });
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(), QStringLiteral("x@y.z"));
    QCOMPARE(w->de_listin, quint8(0));
}

void TstVLista::colorAlActivar()
{
    arrancar(kTres);
    // A colour value in the main window's own form; colores::aQColor turns it into the QColor that
    // is compared below.
    const qint32 nuevo = 0x3060a0;
    QColor enDialogo, deNuevoEnLista;
    conLista([&](TVLista *l) {
        // The main window's colour changes while the phone book is open: the entry dialog
        // takes it when it opens, the phone book when it is active again.
        w->setColor(nuevo);
        conDetalles(
            l, [&] { DBoton1(l)->click(); },
            [&](TVDetalles *d) {
                enDialogo = d->palette().color(QPalette::Window);
                d->reject();
            });
        // A window manager gives the activation back; the offscreen platform leaves it.
        l->activateWindow();
        // QTRY_COMPARE is used because the activation is delivered through the event loop, not
        // during the activateWindow call.
        QTRY_COMPARE(l->palette().color(QPalette::Window), colores::aQColor(nuevo));
        deNuevoEnLista = l->palette().color(QPalette::Window);
    });
    QCOMPARE(enDialogo, colores::aQColor(nuevo));
    QCOMPARE(deNuevoEnLista, colores::aQColor(nuevo));
}

void TstVLista::rotacionNombraAlElegido()
{
    arrancar(kTres);
    // Return with no movement picks row 1, Ana. One timer tick with timerTag set to 1 then writes
    // her name into panel 0.
    conLista([&](TVLista *l) { QTest::keyClick(Direcciones(l), Qt::Key_Return); });
    m_p->modulos.timerTag = 1;
    m_p->modulos.TimerTimer();
    QCOMPARE(w->panel(0), QStringLiteral("Mensaje para Ana"));
}

void TstVLista::anadir_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("the Añadir button") << false;
    QTest::newRow("the Añadir menu item") << true;
}

void TstVLista::anadir()
{
    QFETCH(bool, menu);
    arrancar(kTres);
    QString titulo, nombre, destino, compania, rotulo;
    int modo = -1;
    bool fijo = false;
    QStringList tras;
    int filaTras = -1;
    conLista([&](TVLista *l) {
        // Row index 1 (0-based) is Luis. After the add, the 1-based filaActual reads 2, so the row
        // number stays the same while Berta now fills that row.
        Direcciones(l)->ponerCeldaActual(1, 0);
        conDetalles(
            l, [&] { menu ? Anadir1(l)->trigger() : DBoton1(l)->click(); },
            [&](TVDetalles *d) {
                titulo = d->windowTitle();
                nombre = Edit1(d)->text();
                destino = Edit2(d)->text();
                compania = combo(d)->currentText();
                rotulo = Label2(d)->text();
                // Tag of the hidden phone book reads 0 while adding, 3 while editing (see editar),
                // and 0 again once the dialog has closed.
                modo = m_p->principal.listaOculta()->Tag;
                // Both the minimum size and the maximum size equal 354 by 121, so the dialog
                // cannot be resized.
                fijo = d->minimumSize() == QSize(354, 121) && d->maximumSize() == QSize(354, 121);
                QTest::keyClicks(Edit1(d), QStringLiteral("Berta"));
                combo(d)->setCurrentIndex(combo(d)->findText("MoviStar"));
                QTest::keyClicks(Edit2(d), QStringLiteral("611222333"));
                QTest::mouseClick(BitBtn1(d), Qt::LeftButton);
            });
        tras = filas(Direcciones(l));
        filaTras = l->filaActual();
    });
    QCOMPARE(titulo, QStringLiteral("Introducir Datos"));
    QVERIFY(nombre.isEmpty());
    QVERIFY(destino.isEmpty());
    QCOMPARE(compania, QStringLiteral("Elige Compañia..."));
    QCOMPARE(rotulo, QStringLiteral("Dirección Correo"));
    QCOMPARE(modo, 0);
    QVERIFY(fijo);
    // In name order; the grid refilled, its current row still row 2.
    QCOMPARE(contenido(w->listin()),
             QStringList({"Ana|600111222|MoviStar", "Berta|611222333|MoviStar",
                          "Luis|luis@correo.es|Sin Compañia", "Pepe|607333444|Airtel"}));
    QCOMPARE(tras,
             QStringList({"Ana|MoviStar", "Berta|MoviStar", "Luis|Sin Compañia", "Pepe|Airtel"}));
    QCOMPARE(filaTras, 2);
    QCOMPARE(m_p->principal.listaOculta()->Tag, 0);
}

void TstVLista::editar_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("the Editar button") << false;
    QTest::newRow("the Editar menu item") << true;
}

void TstVLista::editar()
{
    QFETCH(bool, menu);
    arrancar(kTres);
    QString titulo, nombre, destino, compania, rotulo;
    int modo = -1;
    QStringList tras;
    conLista([&](TVLista *l) {
        Direcciones(l)->ponerCeldaActual(2, 0);
        conDetalles(
            l, [&] { menu ? Editar1(l)->trigger() : DBoton2(l)->click(); },
            [&](TVDetalles *d) {
                titulo = d->windowTitle();
                nombre = Edit1(d)->text();
                destino = Edit2(d)->text();
                compania = combo(d)->currentText();
                rotulo = Label2(d)->text();
                modo = m_p->principal.listaOculta()->Tag;
                Edit1(d)->setText(QStringLiteral("Abel"));
                // setEditText is used rather than picking an item, since the operator box accepts
                // typed text.
                combo(d)->setEditText(QStringLiteral("Sin Compañia"));
                QTest::mouseClick(BitBtn1(d), Qt::LeftButton);
            });
        tras = filas(Direcciones(l));
    });
    QCOMPARE(titulo, QStringLiteral("Modificar Datos"));
    QCOMPARE(nombre, QStringLiteral("Pepe"));
    QCOMPARE(destino, QStringLiteral("607333444"));
    QCOMPARE(compania, QStringLiteral("Airtel"));
    // A stored Airtel entry is labelled for a number at once.
    QCOMPARE(rotulo, QStringLiteral("Numero de telefono"));
    QCOMPARE(modo, 3);
    QCOMPARE(m_p->principal.listaOculta()->Tag, 0);
    // Changed in place: the new name does not move it.
    QCOMPARE(contenido(w->listin()).last(), QStringLiteral("Abel|607333444|Sin Compañia"));
    QCOMPARE(tras.last(), QStringLiteral("Abel|Sin Compañia"));
}

void TstVLista::cerrarSinGuardar_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("Cancelar") << "Cancelar";
    QTest::newRow("Escape in the second field") << "Escape";
    QTest::newRow("the close box") << "close";
}

void TstVLista::cerrarSinGuardar()
{
    QFETCH(QString, como);
    arrancar(kTres);
    QStringList tras, trasOculta;
    conLista([&](TVLista *l) {
        conDetalles(
            l, [&] { DBoton2(l)->click(); },
            [&](TVDetalles *d) {
                // keyClicks appends to the loaded text, so both fields differ from the stored
                // entry when the dialog closes.
                QTest::keyClicks(Edit1(d), QStringLiteral("cambiado"));
                QTest::keyClicks(Edit2(d), QStringLiteral("99"));
                // Something else changed the list meanwhile: every way of closing refills
                // the grids.
                w->listin().borrar(2);
                // Three ways of closing; each one discards the typed changes.
                if (como == "Cancelar")
                    QTest::mouseClick(BitBtn2(d), Qt::LeftButton);
                else if (como == "Escape")
                    QTest::keyClick(Edit2(d), Qt::Key_Escape);
                else
                    d->close();
                trasOculta = filas(Direcciones(m_p->principal.listaOculta()));
            });
        tras = filas(Direcciones(l));
    });
    // Luis was entry 2 (Listin counts from 1), so Ana and Pepe remain, and Pepe's typed changes
    // were never saved.
    QCOMPARE(contenido(w->listin()), QStringList({kTres[0], kTres[2]}));
    QCOMPARE(tras, QStringList({"Ana|MoviStar", "Pepe|Airtel"}));
    QCOMPARE(trasOculta, tras);
}

void TstVLista::aceptarConEnter()
{
    arrancar();
    conLista([&](TVLista *l) {
        conDetalles(
            l, [&] { DBoton1(l)->click(); },
            [&](TVDetalles *d) {
                // The box is cleared first because it opens showing the "Elige Compañia..."
                // prompt.
                combo(d)->lineEdit()->clear();
                QTest::keyClicks(combo(d)->lineEdit(), QStringLiteral("MOVISTAR"));
                QTest::keyClicks(Edit1(d), QStringLiteral("Rosa"));
                QTest::keyClicks(Edit2(d), QStringLiteral("600"));
                // The filter of the number field lets Enter reach the default button.
                QTest::keyClick(Edit2(d), Qt::Key_Return);
            });
    });
    // The operator is stored as typed, in upper case.
    QCOMPARE(contenido(w->listin()), QStringList({"Rosa|600|MOVISTAR"}));
}

void TstVLista::cortaA50()
{
    arrancar();
    conLista([&](TVLista *l) {
        conDetalles(
            l, [&] { DBoton1(l)->click(); },
            [&](TVDetalles *d) {
                // 60, 70 and 55 characters are entered; each field is stored cut to its first 50.
                QTest::keyClicks(Edit1(d), QString(60, 'n'));
                QTest::keyClicks(Edit2(d), QString(70, 'd'));
                combo(d)->setEditText(QString(55, 'c'));
                QTest::mouseClick(BitBtn1(d), Qt::LeftButton);
            });
    });
    QCOMPARE(w->listin().cuenta(), 1);
    QCOMPARE(w->listin().entrada(1),
             (TEntrada{QString(50, 'n'), QString(50, 'd'), QString(50, 'c')}));
}

void TstVLista::borrar_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("the Borrar button") << false;
    QTest::newRow("the Borrar menu item") << true;
}

void TstVLista::borrar()
{
    QFETCH(bool, menu);
    // Both entries have empty operators, so they show as "Ana|" and "Bea|".
    arrancar({"Ana|1|", "Bea|2|"});
    QStringList trasUno, trasDos;
    bool disponible = true;
    conLista([&](TVLista *l) {
        auto borrar = [&] { menu ? Borrar1(l)->trigger() : DBoton3(l)->click(); };
        // Row index 1 is Bea, so the first delete leaves Ana and the second leaves only the blank
        // row.
        Direcciones(l)->ponerCeldaActual(1, 0);
        borrar();
        trasUno = filas(Direcciones(l));
        borrar();
        trasDos = filas(Direcciones(l));
        // After the last delete, every edit and delete command is disabled, buttons and menu items
        // alike.
        disponible = DBoton3(l)->isEnabled() || Borrar1(l)->isEnabled() ||
                     DBoton2(l)->isEnabled() || Editar1(l)->isEnabled();
    });
    QCOMPARE(trasUno, QStringList({"Ana|"}));
    QCOMPARE(trasDos, QStringList({"|"}));
    QVERIFY(!disponible);
    QVERIFY(w->listin().vacio());
}

void TstVLista::rotuloDelSegundoCampo_data()
{
    QTest::addColumn<QString>("escrito"); // typed into the operator box
    // Case does not matter for the two phone operators, but the text must be the whole name:
    // "MoviStar2" gets the address label, and in this dialog AmenaPolis does too.
    QTest::addColumn<QString>("rotulo");
    QTest::newRow("movistar in lower case") << "movistar"
                                            << "Numero de telefono";
    QTest::newRow("AirTel in mixed case") << "AirTel"
                                          << "Numero de telefono";
    QTest::newRow("AmenaPolis is not a phone operator here") << "AmenaPolis"
                                                             << "Dirección Correo";
    QTest::newRow("a longer text") << "MoviStar2"
                                   << "Dirección Correo";
}

void TstVLista::rotuloDelSegundoCampo()
{
    QFETCH(QString, escrito);
    QFETCH(QString, rotulo);
    arrancar();
    QString visto, pista;
    conLista([&](TVLista *l) {
        conDetalles(
            l, [&] { DBoton1(l)->click(); },
            [&](TVDetalles *d) {
                combo(d)->lineEdit()->clear();
                QTest::keyClicks(combo(d)->lineEdit(), escrito);
                visto = Label2(d)->text();
                pista = hints::storedHint(Edit2(d));
                // A name is typed so that the accept goes through and the stored operator can be
                // checked.
                QTest::keyClicks(Edit1(d), QStringLiteral("Eva"));
                QTest::mouseClick(BitBtn1(d), Qt::LeftButton);
            });
    });
    QCOMPARE(visto, rotulo);
    QCOMPARE(pista, rotulo == "Numero de telefono"
                        ? QStringLiteral("|Numero de telefono a quien quiere enviar el mensaje")
                        : QStringLiteral("|Correo electronico del destinatario"));
    // Stored as typed.
    QCOMPARE(w->listin().entrada(1).compania, escrito);
}

void TstVLista::filtroDelSegundoCampo_data()
{
    QTest::addColumn<int>("item");    // picked from the operator box's list; -1: none
    QTest::addColumn<bool>("pegado"); // put in with Ctrl+V instead of typed
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("queda");
    // Items 0, 1 and 2 are Sin Compañia, MoviStar and Airtel. For MoviStar only the digits
    // 6,0,0,1,2,3,4,5,6,7,8,9,9,9 pass, and the field stops at nine of them, giving 600123456. For
    // Airtel, typing 611, deleting one and typing 2 gives 612.
    QTest::newRow("MoviStar: digits only, nine at most") << 1 << false << "6a0 0+1-2.3x45678999"
                                                         << "600123456";
    QTest::newRow("Airtel: Backspace works") << 2 << false << "611\b2"
                                             << "612";
    QTest::newRow("Sin Compañia: anything") << 0 << false << "ana+1@correo.es"
                                            << "ana+1@correo.es";
    QTest::newRow("no operator chosen: anything, no limit")
        << -1 << false << "12345678901234567890x"
        << "12345678901234567890x";
    QTest::newRow("MoviStar, pasted: digits only, nine at most")
        << 1 << true << "6a0 0+1-2.3x45678999"
        << "600123456";
    QTest::newRow("Sin Compañia, pasted: anything") << 0 << true << "ana+1@correo.es"
                                                    << "ana+1@correo.es";
}

void TstVLista::filtroDelSegundoCampo()
{
    QFETCH(int, item);
    QFETCH(bool, pegado);
    QFETCH(QString, tecleado);
    QFETCH(QString, queda);
    arrancar();
    QString texto;
    conLista([&](TVLista *l) {
        conDetalles(
            l, [&] { DBoton1(l)->click(); },
            [&](TVDetalles *d) {
                if (item >= 0)
                    combo(d)->setCurrentIndex(item);
                if (pegado) {
                    // The paste goes through the clipboard and Ctrl+V, so the filter sees the
                    // whole text at once and still keeps only nine digits for MoviStar.
                    QApplication::clipboard()->setText(tecleado);
                    QTest::keyClick(Edit2(d), Qt::Key_V, Qt::ControlModifier);
                }
                // When pasting, the loop runs over an empty string and types nothing more.
                for (const QChar c : pegado ? QString() : tecleado) {
                    if (c == QLatin1Char('\b'))
                        QTest::keyClick(Edit2(d), Qt::Key_Backspace);
                    else
                        QTest::keyClick(Edit2(d), c.toLatin1());
                }
                texto = Edit2(d)->text();
                d->reject();
            });
    });
    QCOMPARE(texto, queda);
}

void TstVLista::filtroNoCortaLoQueHay()
{
    // A twelve-digit number, longer than the nine digits a MoviStar field takes when typed.
    arrancar({"Ana|600111222333|MoviStar"});
    QString trasDigito, trasBorrar, trasCambio;
    conLista([&](TVLista *l) {
        conDetalles(
            l, [&] { DBoton2(l)->click(); },
            [&](TVDetalles *d) {
                // Twelve digits from the stored entry stay; a further digit is refused.
                QTest::keyClick(Edit2(d), '4');
                trasDigito = Edit2(d)->text();
                // end(false) puts the cursor after the last digit without selecting anything, so
                // Backspace removes the final 3.
                Edit2(d)->end(false);
                QTest::keyClick(Edit2(d), Qt::Key_Backspace);
                trasBorrar = Edit2(d)->text();
                d->reject();
            });
        // Text typed as an address stays when the operator changes to a phone operator.
        conDetalles(
            l, [&] { DBoton1(l)->click(); },
            [&](TVDetalles *d) {
                QTest::keyClicks(Edit2(d), QStringLiteral("eva@correo.es"));
                // Item 1 is MoviStar. Both keys typed after the switch are refused, so the address
                // stays whole.
                combo(d)->setCurrentIndex(1);
                QTest::keyClick(Edit2(d), 'x');
                QTest::keyClick(Edit2(d), '5');
                trasCambio = Edit2(d)->text();
                d->reject();
            });
    });
    QCOMPARE(trasDigito, QStringLiteral("600111222333"));
    QCOMPARE(trasBorrar, QStringLiteral("60011122233"));
    QCOMPARE(trasCambio, QStringLiteral("eva@correo.es"));
}

void TstVLista::resaltadoEnElDialogo()
{
    arrancar();
    QColor alAbrir, enNombre, comboAlSalir;
    conLista([&](TVLista *l) {
        conDetalles(
            l, [&] { DBoton1(l)->click(); },
            [&](TVDetalles *d) {
                // The operator box has the focus first.
                QTRY_COMPARE(QApplication::focusWidget(), combo(d));
                // The focused field shows kResaltado. When focus moves to the name field, that
                // field takes kResaltado and the operator box goes back to kVentanaSistema.
                alAbrir = combo(d)->palette().color(QPalette::Base);
                // TabFocusReason is the reason a Tab key press would give.
                Edit1(d)->setFocus(Qt::TabFocusReason);
                enNombre = Edit1(d)->palette().color(QPalette::Base);
                comboAlSalir = combo(d)->palette().color(QPalette::Base);
                d->reject();
            });
    });
    QCOMPARE(alAbrir, colores::aQColor(colores::kResaltado));
    QCOMPARE(enNombre, colores::aQColor(colores::kResaltado));
    QCOMPARE(comboAlSalir, colores::aQColor(colores::kVentanaSistema));
}

void TstVLista::reinicioConservaLoHecho()
{
    arrancar();
    // Adds one entry through the dialog. An item of -1 leaves the operator at its prompt.
    auto anadir = [&](TVLista *l, const QString &nombre, int item, const QString &destino) {
        conDetalles(
            l, [&] { DBoton1(l)->click(); },
            [&](TVDetalles *d) {
                // teclear sends each character with its own key code and text, so "Ñoño" arrives
                // character by character.
                teclear(Edit1(d), nombre);
                if (item >= 0)
                    combo(d)->setCurrentIndex(item);
                QTest::keyClicks(Edit2(d), destino);
                QTest::mouseClick(BitBtn1(d), Qt::LeftButton);
            });
    };
    conLista([&](TVLista *l) {
        anadir(l, "Zoe", 1, "600111222");
        anadir(l, "ana", 0, "ana@correo.es");
        anadir(l, "Ñoño", -1, "n@n.es");
        anadir(l, "Borja", 2, "611");
        // A changed name stays where it is.
        Direcciones(l)->ponerCeldaActual(0, 0);
        conDetalles(
            l, [&] { DBoton2(l)->click(); },
            [&](TVDetalles *d) {
                Edit1(d)->setText("zz");
                QTest::mouseClick(BitBtn1(d), Qt::LeftButton);
            });
    });
    const QStringList hecho = contenido(w->listin());
    QCOMPARE(hecho,
             QStringList({"zz|611|Airtel", "Zoe|600111222|MoviStar",
                          "ana|ana@correo.es|Sin Compañia", "Ñoño|n@n.es|Elige Compañia..."}));
    // Closing saves the phone book, and resetting m_p ends the program before the file is
    // measured.
    QVERIFY(w->close());
    m_p.reset();
    // Four records of 153 bytes each.
    QCOMPARE(QFileInfo(m_dir->filePath("nombres.txt")).size(), 4 * 153);

    // Starts again in the same folder, which m_dir still holds, so it loads the file written
    // above.
    arrancar();
    QCOMPARE(contenido(w->listin()), hecho);
    conLista([&](TVLista *l) {
        QCOMPARE(filas(Direcciones(l)),
                 QStringList(
                     {"zz|Airtel", "Zoe|MoviStar", "ana|Sin Compañia", "Ñoño|Elige Compañia..."}));
    });
}

void TstVLista::borrarTodoYCerrar()
{
    arrancar(kTres);
    conLista([&](TVLista *l) {
        // Three deletes at the default current row empty the three-entry book.
        for (int i = 0; i < 3; ++i)
            DBoton3(l)->click();
    });
    QVERIFY(w->close());
    m_p.reset();
    // The deleted entries do not come back.
    QCOMPARE(QFileInfo(m_dir->filePath("nombres.txt")).size(), 0);
    arrancar();
    QVERIFY(w->listin().vacio());
}

void TstVLista::cierreFallido()
{
    arrancar();
    // A directory at the file's path makes the write fail.
    QVERIFY(QDir().mkpath(m_dir->filePath("nombres.txt")));
    // The entry is added straight to the Listin, without the windows, so the close has something
    // to save.
    w->listin().insertar_entrada(entrada("Ana|600|MoviStar"));
    test::BoxSeen caja;
    // The warning appears inside close, so its answer is set up on the main window beforehand.
    test::answerNextBox(w, caja);
    QVERIFY(!w->close());
    QVERIFY(caja.seen);
    // The close asks whether to leave without the phone book; the answer (No) goes back.
    QCOMPARE(caja.text, QStringLiteral("No se ha podido grabar el listín telefónico en "
                                       "\"nombres.txt\" (File access denied). ¿Quieres salir "
                                       "del programa sin grabarlo?"));
    QCOMPARE(caja.icon, QMessageBox::Warning);
    QVERIFY(w->isVisible());
    QCOMPARE(w->listin().cuenta(), 1);
    // The settings come after the phone book and were not written.
    QVERIFY(!QFileInfo::exists(m_dir->filePath("sms.ini")));

    // The next request tries again.
    QVERIFY(QDir(m_dir->filePath("nombres.txt")).removeRecursively());
    // Once the directory is gone the save succeeds, and the file holds exactly one encoded record.
    QVERIFY(w->close());
    QCOMPARE(test::readFile(m_dir->filePath("nombres.txt")), fichero({"Ana|600|MoviStar"}));
}

void TstVLista::cierreFallidoConservaElFichero()
{
    arrancar(kTres);
    const QByteArray antes = test::readFile(m_dir->filePath("nombres.txt"));
    conLista([&](TVLista *l) {
        // Three more entries, with names only, bring the book to six.
        for (const char *n : {"Berta", "Carla", "Dora"})
            conDetalles(
                l, [&] { DBoton1(l)->click(); },
                [&](TVDetalles *d) {
                    QTest::keyClicks(Edit1(d), n);
                    QTest::mouseClick(BitBtn1(d), Qt::LeftButton);
                });
    });

    // A file size limit stands in for a full disk.
    test::BoxSeen caja;
    test::answerNextBox(w, caja);
    bool cerrada = false;
    {
        // The limit holds only inside this block. Four records' worth, 612 bytes, cannot hold six
        // records, 918 bytes, so the save fails; after the block, the second close writes all six.
        const test::FileSizeLimit limite(4 * 153);
        cerrada = w->close();
    }

    QVERIFY(!cerrada);
    QVERIFY(caja.seen);
    QCOMPARE(caja.text, QStringLiteral("No se ha podido grabar el listín telefónico en "
                                       "\"nombres.txt\" (Disk full). ¿Quieres salir del "
                                       "programa sin grabarlo?"));
    // The failed save leaves the three-entry file exactly as it was, neither cut short nor partly
    // written.
    QCOMPARE(test::readFile(m_dir->filePath("nombres.txt")), antes);
    QVERIFY(w->close());
    QCOMPARE(QFileInfo(m_dir->filePath("nombres.txt")).size(), 6 * 153);
}

void TstVLista::cierreConListinIlegible()
{
    // Two whole records and a piece: the load fails, the two entries are shown.
    const QByteArray danado = fichero(kTres.mid(0, 2)) + "trozo";
    test::writeFile(m_dir->filePath("nombres.txt"), danado);
    test::BoxSeen alEmpezar;
    test::answerNextBox(this, alEmpezar);
    arrancar();
    QVERIFY(alEmpezar.seen);
    // Entries added and deleted in this run change nothing on disk.
    conLista([&](TVLista *l) {
        conDetalles(
            l, [&] { DBoton1(l)->click(); },
            [&](TVDetalles *d) {
                QTest::keyClicks(Edit1(d), "Berta");
                QTest::mouseClick(BitBtn1(d), Qt::LeftButton);
            });
        // Three deletes from the default row clear Berta and the two loaded entries.
        for (int i = 0; i < 3; ++i)
            DBoton3(l)->click();
    });
    QVERIFY(w->listin().vacio());

    test::BoxSeen caja;
    test::answerNextBox(w, caja);
    // This close succeeds after the information box, unlike the failed saves above.
    QVERIFY(w->close());
    QVERIFY(caja.seen);
    QCOMPARE(caja.text,
             QStringLiteral(
                 "No se ha podido leer el listín telefónico al empezar, así que no se grabará."));
    QCOMPARE(caja.title, QStringLiteral("Información del Programa"));
    QCOMPARE(caja.icon, QMessageBox::Information);
    QCOMPARE(caja.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Not even the emptied book replaced the damaged file.
    QCOMPARE(test::readFile(m_dir->filePath("nombres.txt")), danado);
    // The close went on to the settings.
    QVERIFY(QFileInfo::exists(m_dir->filePath("sms.ini")));
}

void TstVLista::muchasEntradas()
{
    // The grid shows a large phone book whole; End reaches its last entry, which is picked.
    QStringList entradas;
    // i is formatted to five digits, so i = 42 gives "N00042|600042|MoviStar". Odd values of i get
    // Airtel, so the last entry, 29999, is "N29999|629999|Airtel".
    for (int i = 0; i < 30000; ++i)
        entradas << QStringLiteral("N%1|6%1|%2")
                        .arg(i, 5, 10, QLatin1Char('0'))
                        .arg(i % 2 ? "Airtel" : "MoviStar");
    arrancar(entradas);
    conLista([&](TVLista *l) {
        QCOMPARE(Direcciones(l)->cuentaFilas(), 30000);
        QCOMPARE(Direcciones(l)->model()->index(29999, 0).data().toString(),
                 QStringLiteral("N29999"));
        QTest::keyClick(Direcciones(l), Qt::Key_End);
        // filaActual counts from 1, so End on 30000 rows reads 30000.
        QCOMPARE(l->filaActual(), 30000);
        QTest::keyClick(Direcciones(l), Qt::Key_Return);
    });
    QCOMPARE(w->findChild<LineEdit *>(QStringLiteral("Edit1"))->text(), QStringLiteral("629999"));
    QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo"))->currentText(),
             QStringLiteral("Airtel"));
}

void TstVLista::posicionesGuardadas()
{
    {
        // Other tests share the placement file: take out only this test's two sections.
        QSettings ini(FormPlacement::fileName(), QSettings::IniFormat);
        ini.remove("listin");
        ini.remove("detalles");
    }
    arrancar(kTres);
    conLista([&](TVLista *l) {
        conDetalles(
            l, [&] { DBoton1(l)->click(); }, [&](TVDetalles *d) { d->reject(); });
    });
    // Opening the phone book and cancelling the entry dialog is enough for both windows to write
    // their placement sections.
    QSettings ini(FormPlacement::fileName(), QSettings::IniFormat);
    const QStringList grupos = ini.childGroups();
    QVERIFY(grupos.contains("listin"));
    QVERIFY(grupos.contains("detalles"));
}

// The menu key opens the grid's menu with its first item chosen: Enter then adds.
void TstVLista::menuConTeclado()
{
    arrancar(kTres);
    conLista([&](TVLista *lista) {
        auto *menu = lista->findChild<QMenu *>(QStringLiteral("Menu"));
        auto *rejilla = lista->findChild<QWidget *>(QStringLiteral("Direcciones"));
        // A Keyboard-reason context menu event, like the one the menu key sends, at a point inside
        // the grid.
        QContextMenuEvent tecla(QContextMenuEvent::Keyboard, QPoint(10, 10),
                                rejilla->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(rejilla, &tecla);
        // QTRY_VERIFY is used because the menu's popup is not checked until the event loop has
        // run.
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->activeAction(), lista->findChild<QAction *>(QStringLiteral("Anadir1")));
        bool anadiendo = false;
        // Return on the open menu triggers Anadir1, whose dialog then runs inside conDetalles'
        // handler.
        conDetalles(
            lista, [&] { QTest::keyClick(menu, Qt::Key_Return); },
            // A new entry: the name box starts empty (an edit shows the entry's name).
            [&](TVDetalles *d) {
                anadiendo = d->findChild<LineEdit *>(QStringLiteral("Edit1"))->text().isEmpty();
            });
        QVERIFY(anadiendo);
        QVERIFY(!menu->isVisible());
    });
}

// QTEST_MAIN creates the application and runs each private slot in turn, running each data-driven
// slot once per row and calling init and cleanup around each run.
QTEST_MAIN(TstVLista)
#include "tst_vlista.moc"
