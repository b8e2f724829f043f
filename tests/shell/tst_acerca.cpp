/*
 * Exercises the about box (TVAcerca) of a running Programa: its controls' places, fonts and
 * stacking, the raised-text drawing, the picture, the author label's colour states, the mail link
 * by mouse, keyboard and accessibility action, and the Leame action and readme choice. Each test
 * starts a Programa over a fresh temporary folder through arrancar(); init() makes that folder and
 * cleanup() drops the program before it. Boxes opened from the main window are inspected through
 * abrir(), which hooks the next modal widget, records a Vista and runs the test's action while the
 * box is up, then closes it. Escritorio replaces the desktop, so URL openings are recorded rather
 * than performed.
 */
#include "TestSupport.h"

#include "app/Programa.h"
#include "shell/Escritorio.h"
#include "shell/ImagenJpeg.h"
#include "shell/TVAcerca.h"

#include <QAccessible>
#include <QAction>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QEnterEvent>
#include <QFrame>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <memory>

using namespace pulsara;

// Stands in for the desktop: records what the program asks it to open.
class Escritorio : public QObject
{
    Q_OBJECT
public:
    // Qt routes every QDesktopServices::openUrl for the file and mailto schemes to the slot named
    // abrir on this object, so each URL lands in abiertos in call order and nothing reaches a real
    // desktop.
    Escritorio()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abrir");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "abrir");
    }
    // Both handlers are removed on destruction, so a later openUrl is never routed to an object
    // that no longer exists.
    ~Escritorio() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }
    QList<QUrl> abiertos;

public slots:
    // Must stay a slot with exactly this name and a single URL argument, because setUrlHandler
    // finds it by name at run time.
    void abrir(const QUrl &url) { abiertos.append(url); }
};

// What one opening of the about box showed.
struct Vista {
    // A QPointer turns null once the box is deleted, which is how a test tells that closing
    // released the box.
    QPointer<TVAcerca> caja;
    QString titulo;
    QSize tamano;
    // True when minimum and maximum size are equal, so the box cannot be resized.
    bool fijo = false;
    QColor fondo;
    // The author label's text colour at each step of the pointer sequence in dosAperturasDosCajas;
    // these stay invalid when no action fills them.
    QColor autorAlPrincipio;
    QColor autorBajoElPuntero;
    QColor autorPulsado;
    QColor autorAlSalir;
    QColor autorDespues;
};

// QtTest calls init() and cleanup() around every data row, so each row gets its own folder and
// program.
class TstAcerca : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    void init();
    void cleanup();

    void lugares_data();
    void lugares();
    void textosCaben_data();
    void textosCaben();
    void relieve();
    void imagen();
    void imagenDanadaDejaElHuecoVacio();
    void dosAperturasDosCajas();
    void colorTrasColorFondo();
    void correo();
    void correoPorTeclado_data();
    void correoPorTeclado();
    void accesible();
    void leame_data();
    void leame();
    void elegirLeeme_data();
    void elegirLeeme();

private:
    // Only valid after init(), since the program takes its data folder from m_dir.
    void arrancar();
    // Opens the box through the command given, runs the action on it, closes it.
    Vista abrir(const std::function<void()> &orden,
                const std::function<void(TVAcerca *)> &accion = {});
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Programa> m_p;
    // Points into m_p, so it is usable only between arrancar() and cleanup().
    TVPrincipal *w = nullptr;
};

void TstAcerca::init()
{
    // A new folder per row keeps files written by one row, such as leeme.txt, from reaching the
    // next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstAcerca::cleanup()
{
    // The program goes first, since it was built on m_dir's path and w points into it; the folder
    // is removed last.
    m_p.reset();
    w = nullptr;
    m_dir.reset();
}

void TstAcerca::arrancar()
{
    m_p = std::make_unique<Programa>(m_dir->path(), test::opcionesEnvio());
    w = &m_p->principal;
    m_p->mostrar();
    // Later steps click and trigger on w, so the main window must be shown and active first.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

Vista TstAcerca::abrir(const std::function<void()> &orden,
                       const std::function<void(TVAcerca *)> &accion)
{
    Vista v;
    bool vista = false;
    // The handler is registered before orden() runs because the box is expected to open during
    // orden(); it reads the box while it is still open, then closes it.
    test::onNextModal(w, [&](QWidget *d) {
        // Any other modal widget is still closed and marks vista, but leaves v empty, so a test
        // comparing titulo then fails.
        auto *caja = qobject_cast<TVAcerca *>(d);
        if (caja) {
            // Only a warning: size and colour are still read, and the test's own checks decide.
            if (!QTest::qWaitForWindowActive(caja))
                qWarning("the about box did not become active");
            v.caja = caja;
            v.titulo = caja->windowTitle();
            v.tamano = caja->size();
            v.fijo = caja->minimumSize() == caja->maximumSize();
            // Read after activation, since the box takes the main window's colour only then (see
            // colorTrasColorFondo).
            v.fondo = caja->palette().color(QPalette::Window);
            if (accion)
                accion(caja);
        }
        vista = true;
        d->close();
    });
    orden();
    // vista stays false when no modal widget appeared during orden(); the returned Vista is then
    // all defaults.
    if (!vista)
        qWarning("the about box did not open");
    return v;
}

void TstAcerca::lugares_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QRect>("lugar");
    // Bevel2 sits 8 pixels inside Bevel1 on each side: 8+8=16, 353-2×8=337 wide and 137-2×8=121
    // high; Bevel1 leaves 373-8-353=12 pixels on the right of the 373-wide box.
    QTest::newRow("Bevel2") << "Bevel2" << QRect(16, 16, 337, 121);
    QTest::newRow("Bevel1") << "Bevel1" << QRect(8, 8, 353, 137);
    QTest::newRow("Image1") << "Image1" << QRect(24, 24, 73, 105);
    QTest::newRow("Label3D1") << "Label3D1" << QRect(112, 24, 232, 22);
    QTest::newRow("MMLabel1") << "MMLabel1" << QRect(152, 80, 193, 16);
    QTest::newRow("Label1") << "Label1" << QRect(112, 56, 103, 16);
}

// The box's controls at their places, over the money green it keeps until activated.
void TstAcerca::lugares()
{
    QFETCH(QString, nombre);
    QFETCH(QRect, lugar);
    arrancar();
    // Built directly rather than opened from the menu, so it is never activated and keeps its
    // initial colour instead of w->color().
    TVAcerca caja(*w, w->color());
    QCOMPARE(caja.size(), QSize(TVAcerca::kAncho, TVAcerca::kAlto));
    QCOMPARE(caja.palette().color(QPalette::Window), QColor(192, 220, 192));
    auto *control = caja.findChild<QWidget *>(nombre);
    QVERIFY(control);
    QCOMPARE(control->geometry(), lugar);
    // Drawn from the back to the front in the box's own order.
    const QStringList orden = {"Bevel2",   "Bevel1", "Image1", "Label3D1",
                               "MMLabel1", "Label1", "Label2", "Label3D2"};
    QStringList hijos;
    // children() lists in creation order and later siblings paint over earlier ones, so this list
    // is also the stacking order; names outside orden are skipped.
    for (QObject *hijo : caja.children())
        if (orden.contains(hijo->objectName()))
            hijos << hijo->objectName();
    QCOMPARE(hijos, orden);
}

// Every text reads whole, and as a screen reader reads it: it fits its place, and the
// places stay inside the inner frame.
void TstAcerca::textosCaben_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("pixeles");
    QTest::addColumn<bool>("negrita");
    QTest::addColumn<QPoint>("lugar");
    QTest::newRow("Label3D1") << "Label3D1"
                              << "Pulsara" << 16 << false << QPoint(112, 24);
    QTest::newRow("Label3D2") << "Label3D2"
                              << "Version : 4.5" << 11 << false << QPoint(280, 56);
    QTest::newRow("Label1") << "Label1"
                            << "Realizado por:" << 13 << true << QPoint(112, 56);
    QTest::newRow("MMLabel1") << "MMLabel1"
                              << "Equipo Pulsara" << 13 << true << QPoint(152, 80);
    QTest::newRow("Label2") << "Label2"
                            << "Correo Electronico : pulsara@example.org" << 11 << true
                            << QPoint(112, 104);
}

void TstAcerca::textosCaben()
{
    QFETCH(QString, nombre);
    QFETCH(QString, texto);
    QFETCH(int, pixeles);
    QFETCH(bool, negrita);
    QFETCH(QPoint, lugar);
    arrancar();
    TVAcerca caja(*w, w->color());
    auto *control = caja.findChild<QWidget *>(nombre);
    QVERIFY(control);
    // The accessible name must equal the shown text, so the row's texto is also what a screen
    // reader says.
    QCOMPARE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name), texto);
    QCOMPARE(control->font().pixelSize(), pixeles);
    QCOMPARE(control->font().bold(), negrita);
    QCOMPARE(control->pos(), lugar);
    const QFontMetrics fm(control->font());
    // Measured with the control's own font: for Label3D1, "Pulsara" at 16 pixels must fit 232
    // pixels across and 22 down.
    QVERIFY(fm.horizontalAdvance(texto) <= control->width());
    QVERIFY(fm.height() <= control->height());
    // The inner frame less its 2-pixel border: Bevel2 (16,16,337,121) gives x 18..350 and y
    // 18..134, and Label3D1's right edge 112+232-1=343 stays inside.
    const QRect dentro = test::control<QFrame>(&caja, "Bevel2")->geometry().adjusted(2, 2, -2, -2);
    QVERIFY(dentro.contains(control->geometry()));
    // Texts do not run into each other.
    for (const char *otro : {"Label3D1", "Label3D2", "Label1", "MMLabel1", "Label2"})
        QVERIFY2(nombre == QLatin1String(otro) ||
                     !control->geometry().intersects(test::control(&caja, otro)->geometry()),
                 otro);
}

// The raised labels: grey text over a white highlight and a black shadow.
void TstAcerca::relieve()
{
    arrancar();
    TVAcerca caja(*w, w->color());
    caja.show();
    QVERIFY(QTest::qWaitForWindowExposed(&caja));
    // Text edges are smoothed: a colour is recognised by its range, the light green
    // ground (red 192) told apart from the highlight by its red and blue.
    auto blanco = [](QRgb c) { return qRed(c) > 215 && qGreen(c) > 215 && qBlue(c) > 215; };
    auto negro = [](QRgb c) { return qRed(c) < 50 && qGreen(c) < 50 && qBlue(c) < 50; };
    // Within 11 of mid grey in every channel; more than 10 such pixels count as grey text.
    auto gris = [](QRgb c) {
        return qAbs(qRed(c) - 128) < 12 && qAbs(qGreen(c) - 128) < 12 && qAbs(qBlue(c) - 128) < 12;
    };
    for (const char *nombre : {"Label3D1", "Label3D2"}) {
        auto *etiqueta = test::control<Etiqueta3D>(&caja, nombre);
        // Converted to RGB32 so pixel() gives plain colours whatever format the grab has.
        const QImage img = etiqueta->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Rows are scanned top down, so primerBlanco is the first row holding any white pixel and
        // ultimoNegro the last row holding any black one.
        int primerBlanco = -1, ultimoNegro = -1, grises = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                if (blanco(c) && primerBlanco < 0)
                    primerBlanco = y;
                if (negro(c))
                    ultimoNegro = y;
                grises += gris(c);
            }
        // The highlight starts above the shadow's last row; the text itself is grey.
        QVERIFY2(primerBlanco >= 0 && ultimoNegro > primerBlanco, qPrintable(etiqueta->text()));
        QVERIFY2(grises > 10, qPrintable(etiqueta->text()));
    }
}

// The picture is drawn unscaled from the top-left corner of its place.
void TstAcerca::imagen()
{
    arrancar();
    TVAcerca caja(*w, w->color());
    const QLabel *imagen = test::control<QLabel>(&caja, "Image1");
    // 70×102 pixels, so the drawn area runs from (24,24) to (93,125) inside the 73-pixel-wide
    // place.
    QCOMPARE(imagen->pixmap().size(), QSize(70, 102));
    QCOMPARE(imagen->alignment(), Qt::AlignLeft | Qt::AlignTop);
    caja.show();
    QVERIFY(QTest::qWaitForWindowExposed(&caja));
    const QImage pantalla = caja.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage dibujo =
        jpeg::cargar(QStringLiteral(":/acerca/pulsara.jpg")).convertToFormat(QImage::Format_RGB32);
    // The picture's corners land on the place's corner, unscaled; past its right edge the
    // place shows the box's own colour.
    for (const QPoint &p :
         {QPoint(0, 0), QPoint(69, 0), QPoint(0, 101), QPoint(69, 101), QPoint(35, 35)})
        QCOMPARE(pantalla.pixelColor(QPoint(24, 24) + p), dibujo.pixelColor(p));
    // x = 24+71 = 95 is two columns past the picture's last at 93 but still inside the place,
    // which ends at 24+73-1=96.
    QCOMPARE(pantalla.pixelColor(24 + 71, 24 + 50), QColor(192, 220, 192));
}

void TstAcerca::imagenDanadaDejaElHuecoVacio()
{
    // Half a valid JPEG: decoding fails, and the box must still open with its title and an empty
    // picture.
    const QByteArray buena = test::readFile(QStringLiteral(":/acerca/pulsara.jpg"));
    const QString ruta = m_dir->filePath(QStringLiteral("danada.jpg"));
    test::writeFile(ruta, buena.left(buena.size() / 2));
    arrancar();
    // The path argument gives the box the damaged file to load.
    TVAcerca caja(*w, w->color(), ruta);
    caja.show();
    QVERIFY(QTest::qWaitForWindowExposed(&caja));
    QVERIFY(test::control<QLabel>(&caja, "Image1")->pixmap().isNull());
    QCOMPARE(caja.windowTitle(), QStringLiteral("Acerca de..."));
}

// Each opening makes a fresh box, released when closed; the author's name goes blue under
// the pointer and red once clicked, and a new box starts in the normal colour again.
void TstAcerca::dosAperturasDosCajas()
{
    arrancar();
    // pasar captures the Vista by reference, so primera must outlive abrir(); the action fills
    // primera, not the Vista that abrir returns.
    auto pasar = [](Vista &v) {
        return [&v](TVAcerca *caja) {
            QLabel *autor = test::control<EtiquetaSensible>(caja, "MMLabel1");
            v.autorAlPrincipio = autor->palette().color(QPalette::WindowText);
            // The offscreen platform tracks no pointer: the enter and leave events a
            // desktop sends are sent here by hand.
            const QPointF punto(5, 5);
            // The same enter event is sent twice: once to check hovering alone, then again so the
            // click happens while hovered.
            QEnterEvent entrar(punto, autor->mapTo(caja, punto), autor->mapToGlobal(punto));
            QApplication::sendEvent(autor, &entrar);
            v.autorBajoElPuntero = autor->palette().color(QPalette::WindowText);
            QEvent salir(QEvent::Leave);
            QApplication::sendEvent(autor, &salir);
            v.autorAlSalir = autor->palette().color(QPalette::WindowText);
            QApplication::sendEvent(autor, &entrar);
            // After the click the label stays red even once the pointer leaves, which autorDespues
            // checks.
            QTest::mouseClick(autor, Qt::LeftButton, {}, QPoint(5, 5));
            v.autorPulsado = autor->palette().color(QPalette::WindowText);
            QApplication::sendEvent(autor, &salir);
            v.autorDespues = autor->palette().color(QPalette::WindowText);
        };
    };
    Vista primera;
    const Vista v1 = abrir([&] { w->findChild<QToolButton *>(QStringLiteral("Boton5"))->click(); },
                           pasar(primera));
    QVERIFY(!v1.caja); // released on closing
    QCOMPARE(v1.titulo, QStringLiteral("Acerca de..."));
    QCOMPARE(v1.tamano, QSize(373, 154));
    QVERIFY(v1.fijo);
    QCOMPARE(primera.autorAlPrincipio, QColor(Qt::black));
    QCOMPARE(primera.autorBajoElPuntero, QColor(Qt::blue));
    QCOMPARE(primera.autorAlSalir, QColor(Qt::black));
    QCOMPARE(primera.autorPulsado, QColor(Qt::red));
    QCOMPARE(primera.autorDespues, QColor(Qt::red));

    QColor autor;
    // Starts true, and autor starts invalid, so if the action never runs the checks below fail
    // instead of passing by default.
    bool pulsada = true;
    // Opened this time through the menu action; the fresh box must show the author in black and
    // not clicked, carrying nothing over from the first one.
    const Vista v2 = abrir([&] { w->findChild<QAction *>(QStringLiteral("Acercade1"))->trigger(); },
                           [&](TVAcerca *caja) {
                               auto *etiqueta = test::control<EtiquetaSensible>(caja, "MMLabel1");
                               autor = etiqueta->palette().color(QPalette::WindowText);
                               pulsada = etiqueta->pulsada();
                           });
    QVERIFY(!v2.caja);
    QCOMPARE(v2.titulo, QStringLiteral("Acerca de..."));
    QCOMPARE(autor, QColor(Qt::black));
    QVERIFY(!pulsada);
}

// The box takes the main window's colour when it becomes active.
void TstAcerca::colorTrasColorFondo()
{
    arrancar();
    // The colour dialog is answered as soon as it opens: set to (200,100,50) and accepted, so the
    // main window takes that colour.
    test::onNextModal(w, [&](QWidget *d) {
        auto *dialogo = qobject_cast<QColorDialog *>(d);
        dialogo->setCurrentColor(QColor(200, 100, 50));
        dialogo->accept();
    });
    w->findChild<QAction *>(QStringLiteral("ColorFondo1"))->trigger();
    // fondo is read after activation inside abrir(), which is when the box copies the main
    // window's colour.
    const Vista v = abrir([&] { w->findChild<QToolButton *>(QStringLiteral("Boton5"))->click(); });
    QCOMPARE(v.fondo, QColor(200, 100, 50));
}

// A click on the contact line hands a new mail to the desktop.
void TstAcerca::correo()
{
    Escritorio escritorio;
    arrancar();
    abrir([&] { w->findChild<QToolButton *>(QStringLiteral("Boton5"))->click(); },
          [&](TVAcerca *caja) {
              // The author label is clicked first; only one URL is expected, so that click must
              // open nothing.
              QTest::mouseClick(test::control<EtiquetaSensible>(caja, "MMLabel1"), Qt::LeftButton,
                                {}, QPoint(3, 3));
              QTest::mouseClick(test::control<EnlaceCorreo>(caja, "Label2"), Qt::LeftButton, {},
                                QPoint(3, 3));
          });
    QCOMPARE(escritorio.abiertos, QList<QUrl>{QUrl(QStringLiteral("mailto:pulsara@example.org"))});
}

// The contact line is a link the keyboard reaches and opens; a screen reader can press it.
void TstAcerca::correoPorTeclado_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("Enter") << QStringLiteral("Enter");
    QTest::newRow("Space") << QStringLiteral("Space");
    QTest::newRow("a screen reader's press") << QStringLiteral("accion");
}

void TstAcerca::correoPorTeclado()
{
    QFETCH(QString, como);
    Escritorio escritorio;
    arrancar();
    bool enfocado = false;
    abrir([&] { w->findChild<QToolButton *>(QStringLiteral("Boton5"))->click(); },
          [&](TVAcerca *caja) {
              // The only control that takes the focus.
              auto *enlace = test::control<EnlaceCorreo>(caja, "Label2");
              // Read as soon as the box is active and before any key, so focus must reach the link
              // on its own.
              enfocado = QApplication::focusWidget() == enlace;
              // If the link exposes no action interface, nothing is pressed and the final
              // comparison fails.
              if (como == QLatin1String("accion")) {
                  QAccessibleInterface *i = QAccessible::queryAccessibleInterface(enlace);
                  if (i && i->actionInterface())
                      i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
              } else {
                  // Enter is sent as Key_Return, the main keyboard's key.
                  QTest::keyClick(enlace,
                                  como == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Space);
              }
          });
    QVERIFY(enfocado);
    QCOMPARE(escritorio.abiertos, QList<QUrl>{QUrl(QStringLiteral("mailto:pulsara@example.org"))});
}

// What a screen reader finds: the picture named, the raised texts labels, the contact line a
// link by its text, the frames plain panels rather than windows; and, once the box is open,
// its texts said together as a notification.
void TstAcerca::accesible()
{
    arrancar();
    QMap<QString, QPair<QAccessible::Role, QString>> leidos;
    QString dicho;
    abrir([&] { w->findChild<QToolButton *>(QStringLiteral("Boton5"))->click(); },
          [&](TVAcerca *caja) {
              for (const char *nombre :
                   {"Image1", "Label2", "Bevel1", "Bevel2", "Label3D1", "Label3D2"}) {
                  QAccessibleInterface *i =
                      QAccessible::queryAccessibleInterface(test::control(caja, nombre));
                  leidos[QLatin1String(nombre)] = {i->role(), i->text(QAccessible::Name)};
              }
              // QTRY_VERIFY keeps processing events until the notification widget exists or its
              // default timeout passes, since it appears only after the box opens.
              QTRY_VERIFY(caja->findChild<QWidget *>(QStringLiteral("Nota")));
              dicho = QAccessible::queryAccessibleInterface(
                          caja->findChild<QWidget *>(QStringLiteral("Nota")))
                          ->text(QAccessible::Name);
          });
    using Leido = QPair<QAccessible::Role, QString>;
    QCOMPARE(leidos.value("Image1").second, QStringLiteral("Imagen de Pulsara"));
    QCOMPARE(leidos.value("Label2"),
             Leido(QAccessible::Link, "Correo Electronico : pulsara@example.org"));
    QCOMPARE(leidos.value("Bevel1").first, QAccessible::Grouping);
    QCOMPARE(leidos.value("Bevel2").first, QAccessible::Grouping);
    QCOMPARE(leidos.value("Label3D1"), Leido(QAccessible::StaticText, "Pulsara"));
    QCOMPARE(leidos.value("Label3D2"), Leido(QAccessible::StaticText, "Version : 4.5"));
    // Label1 and MMLabel1 read as one phrase joined by a space, the other texts separated by ". ",
    // with no full stop after the last.
    QCOMPARE(dicho, QStringLiteral("Pulsara. Version : 4.5. Realizado por: Equipo Pulsara. "
                                   "Correo Electronico : pulsara@example.org"));
}

void TstAcerca::leame_data()
{
    QTest::addColumn<bool>("hayLeeme");
    QTest::newRow("leeme.txt in the data folder") << true;
    QTest::newRow("no leeme.txt") << false;
}

// "Leame" hands the data folder's readme to the desktop, and without one (and no installed
// copy beside a test program) does nothing and shows nothing.
void TstAcerca::leame()
{
    QFETCH(bool, hayLeeme);
    Escritorio escritorio;
    // Programa was given m_dir as its data folder, so this is where Leame1 looks.
    const QString leeme = m_dir->filePath(QStringLiteral("leeme.txt"));
    if (hayLeeme)
        test::writeFile(leeme, "Hola\r\n");
    arrancar();
    // Records any message box shown while it lives, so an empty seen list proves Leame1 showed
    // none, also when the file is missing.
    test::BoxAnswerer cajas;
    w->findChild<QAction *>(QStringLiteral("Leame1"))->trigger();
    // Lets events queued by the trigger run before the checks.
    QCoreApplication::processEvents();
    QVERIFY(cajas.seen.isEmpty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    if (hayLeeme)
        QCOMPARE(escritorio.abiertos, QList<QUrl>{QUrl::fromLocalFile(leeme)});
    else
        QVERIFY(escritorio.abiertos.isEmpty());
}

void TstAcerca::elegirLeeme_data()
{
    QTest::addColumn<bool>("enDatos");
    QTest::addColumn<bool>("datosEsCarpeta");
    QTest::addColumn<bool>("instalado");
    QTest::addColumn<QString>("esperado");
    // Columns: a readme file in datos, a folder named leeme.txt in datos, a readme in doc, and
    // which folder should win, empty meaning none.
    QTest::newRow("both: the data folder's") << true << false << true << "datos";
    QTest::newRow("data folder only") << true << false << false << "datos";
    QTest::newRow("installed only") << false << false << true << "doc";
    QTest::newRow("a folder named leeme.txt") << false << true << true << "doc";
    QTest::newRow("neither") << false << false << false << "";
}

void TstAcerca::elegirLeeme()
{
    QFETCH(bool, enDatos);
    QFETCH(bool, datosEsCarpeta);
    QFETCH(bool, instalado);
    QFETCH(QString, esperado);
    const QString datos = m_dir->filePath(QStringLiteral("datos"));
    const QString doc = m_dir->filePath(QStringLiteral("doc"));
    // Both folders always exist; only what is inside them differs per row.
    QDir().mkpath(datos);
    QDir().mkpath(doc);
    if (enDatos)
        test::writeFile(datos + QStringLiteral("/leeme.txt"), "propio");
    if (datosEsCarpeta)
        QDir().mkpath(datos + QStringLiteral("/leeme.txt"));
    if (instalado)
        test::writeFile(doc + QStringLiteral("/leeme.txt"), "instalado");
    // Returns the chosen full path, or empty when neither folder holds a readme file.
    const QString elegido = pulsara::elegirLeeme(datos, doc);
    if (esperado.isEmpty())
        QVERIFY(elegido.isEmpty());
    else
        QCOMPARE(elegido, m_dir->filePath(esperado + QStringLiteral("/leeme.txt")));
}

QTEST_MAIN(TstAcerca)
#include "tst_acerca.moc"
