/*
 * Tests the stored-messages window end to end. Each test gets a fresh temporary directory, may
 * write a store file of encoded messages into it, starts a Programa over that directory and opens
 * the window through the main window's "MEdicion" action. Because the window is modal, conVentana
 * registers a handler for the next modal dialog, runs the test's checks inside it and then closes
 * it. Checks on the file come after conVentana returns, since the store is written when the window
 * closes. Data-driven cases cover layout, navigation, editing limits, deletion, failed or partial
 * file I/O, saved placement, accessibility, keys and focus movement.
 */
#include "TestSupport.h"

#include "app/Programa.h"
#include "platform/TextEdits.h"
#include "shell/Colores.h"
#include "shell/FormPlacement.h"
#include "shell/Hints.h"
#include "store/Almacen.h"
#include "store/TVEmensajes.h"

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

using namespace pulsara;

namespace
{

QByteArray fichero(const QStringList &textos)
{
    QByteArray bytes;
    int i = 0;
    for (const QString &t : textos) {
        TMensaje m;
        // The pre-increment makes the first recipient d1, which matches the "Mensaje 1 de N"
        // numbering the window shows.
        m.setDestinatario(QStringLiteral("d%1@example.org").arg(++i));
        m.setMensaje(t);
        bytes += almacen::codificar(m);
    }
    return bytes;
}

// The default store of three messages. Positions 1 to 3 map to d1 to d3, and several expected
// labels and remaining lists rely on this order.
const QStringList kTres{"uno", "dos", "tres"};

// The window's controls, by their object names.
QToolButton *SpeedButton1(const QObject *v)
{
    return test::control<QToolButton>(v, "SpeedButton1");
}
QToolButton *SpeedButton2(const QObject *v)
{
    return test::control<QToolButton>(v, "SpeedButton2");
}
QToolButton *SpeedButton3(const QObject *v)
{
    return test::control<QToolButton>(v, "SpeedButton3");
}
LineEdit *direccion(const QObject *v)
{
    return test::control<LineEdit>(v, "direccion");
}
MemoEdit *Memo(const QObject *v)
{
    return test::control<MemoEdit>(v, "Memo");
}
QLabel *etiqueta(const QObject *v)
{
    return test::control<QLabel>(v, "etiqueta");
}
QPushButton *izq(const QObject *v)
{
    return test::control<QPushButton>(v, "izq");
}
QPushButton *der(const QObject *v)
{
    return test::control<QPushButton>(v, "der");
}
QPushButton *aceptar(const QObject *v)
{
    return test::control<QPushButton>(v, "aceptar");
}

} // namespace

// The stored-messages window, opened from the real main window over a real store.
class TstVEmensajes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareApplication(); }
    // Every test gets its own directory, so no store file carries over between tests.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Each test starts from the centre: a place kept by an earlier test or run would
        // move a little further at each run.
        QSettings(FormPlacement::fileName(), QSettings::IniFormat)
            .remove(QStringLiteral("mensajes-almacenados"));
    }
    void cleanup();

    void lugares_data();
    void lugares();
    void ventana();
    void navegar();
    void unSoloMensaje();
    void editar_data();
    void editar();
    void editarSinAceptar_data();
    void editarSinAceptar();
    void borrar_data();
    void borrar();
    void borrarElUnico();
    void escrituraFallida();
    void ficheroConTrozo();
    void sinCambiosNoSeEscribe_data();
    void sinCambiosNoSeEscribe();
    void limiteDeEscritura();
    void lugarGuardado();
    void nombresAccesibles();
    void teclado_data();
    void teclado();
    void etiquetaLarga_data();
    void etiquetaLarga();
    void foco_data();
    void foco();

private:
    void arrancar(const QStringList &textos);
    // Opens the window from the menu, runs the action in it and closes it if still open.
    void conVentana(const std::function<void(TVEmensajes *)> &accion);
    QStringList almacen() const;
    QString ruta() const { return m_dir->filePath(almacen::kFichero); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Programa> m_p;
    TVPrincipal *w = nullptr;
};

// The Programa is destroyed before the temporary directory, while its store path still exists. w
// points into m_p, so it is cleared with it.
void TstVEmensajes::cleanup()
{
    m_p.reset();
    w = nullptr;
    m_dir.reset();
}

// Starts the program over the test directory. An empty list writes nothing, which lets a test
// place its own bytes in the file first (ficheroConTrozo, sinCambiosNoSeEscribe).
void TstVEmensajes::arrancar(const QStringList &textos)
{
    if (!textos.isEmpty())
        test::writeFile(ruta(), fichero(textos));
    m_p = std::make_unique<Programa>(m_dir->path(), test::opcionesEnvio());
    w = &m_p->principal;
    // Stops the modules' timer, so that nothing timed runs between the test's steps.
    m_p->modulos.Timer.stop();
    // A fixed sender address, set before the window opens. limiteDeEscritura replaces it with one
    // of a known length.
    w->estado().correo_remitente = QStringLiteral("jose@example.org");
    m_p->mostrar();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// The handler must be registered before the action is triggered, because the window is shown
// modally and trigger() does not return until it closes.
void TstVEmensajes::conVentana(const std::function<void(TVEmensajes *)> &accion)
{
    bool visto = false;
    test::onNextModal(w, [&](QWidget *modal) {
        // A QPointer, because an action such as deleting the only message can close and release
        // the window. The visibility check then sees null rather than a dangling pointer.
        QPointer<TVEmensajes> v = qobject_cast<TVEmensajes *>(modal);
        visto = v != nullptr;
        if (v)
            accion(v);
        if (v && v->isVisible())
            v->close();
        else if (!v)
            modal->close();
    });
    w->findChild<QAction *>(QStringLiteral("MEdicion"))->trigger();
    QVERIFY(visto);
}

// Decodes the store file as it currently is on disk and keeps only the message texts in order.
// Recipients are ignored.
QStringList TstVEmensajes::almacen() const
{
    QStringList textos;
    for (const TMensaje &m : test::mensajesAlmacenados(test::readFile(ruta())))
        textos.append(m.mensaje);
    return textos;
}

// The controls at their places; "Aceptar" stands where the arrows are, hidden until an edit.
void TstVEmensajes::lugares_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QRect>("lugar");
    QTest::newRow("ToolBar1") << "ToolBar1" << QRect(0, 0, 383, 29);
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(0, 2, 129, 22);
    QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(129, 2, 128, 22);
    QTest::newRow("SpeedButton3") << "SpeedButton3" << QRect(257, 2, 125, 22);
    QTest::newRow("direccion") << "direccion" << QRect(8, 40, 161, 21);
    QTest::newRow("izq") << "izq" << QRect(176, 40, 33, 25);
    QTest::newRow("der") << "der" << QRect(208, 40, 33, 25);
    QTest::newRow("etiqueta") << "etiqueta" << QRect(248, 40, 129, 17);
    QTest::newRow("Memo") << "Memo" << QRect(8, 72, 361, 97);
    QTest::newRow("aceptar") << "aceptar" << QRect(176, 40, 65, 25);
}

// If no child carries the row's name, visto stays a null QRect and the comparison fails.
void TstVEmensajes::lugares()
{
    QFETCH(QString, nombre);
    QFETCH(QRect, lugar);
    arrancar(kTres);
    QRect visto;
    conVentana([&](TVEmensajes *v) {
        if (auto *control = v->findChild<QWidget *>(nombre))
            visto = control->geometry();
    });
    QCOMPARE(visto, lugar);
}

void TstVEmensajes::ventana()
{
    arrancar(kTres);
    // A distinctive colour set before opening, so the palette check below can tell the main
    // window's colour apart from a default.
    w->setColor(0x00FFEEAA);
    QPointer<TVEmensajes> abierta;
    conVentana([&](TVEmensajes *v) {
        abierta = v;
        QVERIFY(v->isModal());
        QCOMPARE(v->parentWidget(), w);
        QCOMPARE(v->windowTitle(), QStringLiteral("Mensajes Almacenados"));
        QCOMPARE(v->size(), QSize(383, 182));
        QCOMPARE(v->minimumSize(), v->maximumSize());
        QVERIFY(!(v->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(v->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(v->windowFlags() & Qt::WindowCloseButtonHint);
        // Takes the main window's colour when it is activated.
        QTRY_COMPARE(v->palette().color(QPalette::Window), colores::aQColor(w->color()));

        // Each tuple holds a toolbar button, its caption and the hint kept for it. The stored
        // hints start with "|".
        const QList<std::tuple<QToolButton *, QString, QString>> botones = {
            {SpeedButton1(v), "Añadir", "|Añadir mensaje"},
            {SpeedButton2(v), "Editar", "|Editar Mensaje"},
            {SpeedButton3(v), "Borrar", "|Borrar Mensaje"}};
        for (const auto &[boton, texto, pista] : botones) {
            QCOMPARE(boton->text(), texto);
            QCOMPARE(hints::storedHint(boton), pista);
            QVERIFY(boton->font().bold());
            QVERIFY(!boton->icon().isNull());
            // Checks that the caption fits inside the button's fixed width.
            QVERIFY(boton->sizeHint().width() <= boton->width());
        }
        QVERIFY(direccion(v)->isReadOnly());
        QCOMPARE(hints::storedHint(izq(v)), QStringLiteral("|Mensaje Anterior"));
        QCOMPARE(hints::storedHint(der(v)), QStringLiteral("|Mensaje Siguiente"));
        QVERIFY(!izq(v)->icon().isNull() && !der(v)->icon().isNull());
        QCOMPARE(etiqueta(v)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QVERIFY(etiqueta(v)->font().bold());
        QCOMPARE(etiqueta(v)->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(etiqueta(v)->sizeHint().width() <= etiqueta(v)->width());
        QVERIFY(Memo(v)->isReadOnly());
        QCOMPARE(aceptar(v)->text(), QStringLiteral("Aceptar"));
        QVERIFY(aceptar(v)->font().bold());
        QVERIFY(aceptar(v)->isHidden());

        // Opens on the first message, the focus in the address.
        QCOMPARE(direccion(v)->text(), QStringLiteral("d1@example.org"));
        QCOMPARE(Memo(v)->toPlainText(), QStringLiteral("uno"));
        QCOMPARE(etiqueta(v)->text(), QStringLiteral("Mensaje 1 de 3"));
        QCOMPARE(QApplication::focusWidget(), direccion(v));
        // Walks the focus chain from the address box all the way round back to it, keeping only
        // these controls. The expected order is therefore Memo, izq, der, aceptar; aceptar is in
        // the chain even while it is hidden.
        const QList<QWidget *> controles{direccion(v), Memo(v), izq(v), der(v), aceptar(v)};
        QList<QWidget *> orden;
        for (QWidget *c = direccion(v)->nextInFocusChain(); c != direccion(v);
             c = c->nextInFocusChain())
            if (controles.contains(c))
                orden.append(c);
        QCOMPARE(orden, controles.mid(1));

        // The focus highlight on the text box.
        Memo(v)->setFocus();
        // QTRY, because the highlight follows the focus change rather than happening inside
        // setFocus.
        QTRY_COMPARE(Memo(v)->palette().color(QPalette::Base),
                     colores::aQColor(colores::kResaltado));
        direccion(v)->setFocus();
        QTRY_COMPARE(Memo(v)->palette().color(QPalette::Base),
                     colores::aQColor(colores::kVentanaSistema));
    });
    // Released when it closes; closing without a change leaves the store as it was.
    QVERIFY(abierta.isNull());
    QCOMPARE(test::readFile(ruta()), fichero(kTres));
}

// With three messages, the previous arrow is disabled at position 1 and the next arrow at position
// 3. Both are enabled in between.
void TstVEmensajes::navegar()
{
    arrancar(kTres);
    conVentana([&](TVEmensajes *v) {
        QVERIFY(!izq(v)->isEnabled());
        QVERIFY(der(v)->isEnabled());
        QTest::mouseClick(der(v), Qt::LeftButton);
        QCOMPARE(etiqueta(v)->text(), QStringLiteral("Mensaje 2 de 3"));
        QCOMPARE(direccion(v)->text(), QStringLiteral("d2@example.org"));
        QVERIFY(izq(v)->isEnabled() && der(v)->isEnabled());
        QTest::mouseClick(der(v), Qt::LeftButton);
        QCOMPARE(etiqueta(v)->text(), QStringLiteral("Mensaje 3 de 3"));
        QCOMPARE(Memo(v)->toPlainText(), QStringLiteral("tres"));
        QVERIFY(!der(v)->isEnabled());
        QTest::mouseClick(izq(v), Qt::LeftButton);
        QCOMPARE(etiqueta(v)->text(), QStringLiteral("Mensaje 2 de 3"));
        QCOMPARE(Memo(v)->toPlainText(), QStringLiteral("dos"));
    });
}

// A single message leaves both arrows disabled, since neither direction leads anywhere.
void TstVEmensajes::unSoloMensaje()
{
    arrancar({"solo"});
    conVentana([&](TVEmensajes *v) {
        QCOMPARE(etiqueta(v)->text(), QStringLiteral("Mensaje 1 de 1"));
        QVERIFY(!izq(v)->isEnabled());
        QVERIFY(!der(v)->isEnabled());
    });
}

// Shows what Aceptar does to the text. Line breaks are removed, an empty box keeps the old text,
// and the result is cut to 160 characters. For example, 100 'a' plus a newline plus 100 'b' joins
// to 200 characters, and 100 'a' followed by 60 'b' is kept.
void TstVEmensajes::editar_data()
{
    QTest::addColumn<QString>("tecleado");
    QTest::addColumn<QString>("guardado");
    QTest::newRow("two lines joined") << "abc\ndef"
                                      << "abcdef";
    QTest::newRow("an empty box keeps the old text") << ""
                                                     << "dos";
    QTest::newRow("cut to 160") << QString(100, 'a') + "\n" + QString(100, 'b')
                                << QString(100, 'a') + QString(60, 'b');
}

// Edits the second message. setPlainText skips the typing limit that limiteDeEscritura checks, so
// only the joining and cutting done on acceptance shape the saved text.
void TstVEmensajes::editar()
{
    QFETCH(QString, tecleado);
    QFETCH(QString, guardado);
    arrancar(kTres);
    conVentana([&](TVEmensajes *v) {
        QTest::mouseClick(der(v), Qt::LeftButton);
        QTest::mouseClick(SpeedButton2(v), Qt::LeftButton);
        QVERIFY(!Memo(v)->isReadOnly());
        QVERIFY(aceptar(v)->isVisible());
        // While editing, Aceptar takes the arrows' place; clicking it swaps them back.
        QVERIFY(izq(v)->isHidden() && der(v)->isHidden());
        Memo(v)->setPlainText(tecleado);
        QTest::mouseClick(aceptar(v), Qt::LeftButton);
        QVERIFY(Memo(v)->isReadOnly());
        QVERIFY(aceptar(v)->isHidden());
        QVERIFY(izq(v)->isVisible() && der(v)->isVisible());
        QCOMPARE(Memo(v)->toPlainText(), guardado);
        QCOMPARE(etiqueta(v)->text(), QStringLiteral("Mensaje 2 de 3"));
    });
    // The store on disk reflects the edit once the window has closed, and the message count is
    // unchanged.
    QCOMPARE(almacen(), (QStringList{"uno", guardado, "tres"}));
    QCOMPARE(w->almacenados, 3);
}

void TstVEmensajes::editarSinAceptar_data()
{
    QTest::addColumn<bool>("anadir");
    QTest::newRow("closed") << false;
    QTest::newRow("Añadir") << true;
}

// An edit left without Aceptar is lost in both cases: closing the window, or pressing Añadir,
// which closes it too. The store keeps its three original texts.
void TstVEmensajes::editarSinAceptar()
{
    QFETCH(bool, anadir);
    arrancar(kTres);
    conVentana([&](TVEmensajes *v) {
        QTest::mouseClick(SpeedButton2(v), Qt::LeftButton);
        Memo(v)->setPlainText(QStringLiteral("cambiado"));
        if (anadir)
            QTest::mouseClick(SpeedButton1(v), Qt::LeftButton);
        else
            v->close();
        QVERIFY(!v->isVisible());
    });
    QCOMPARE(almacen(), kTres);
}

// Deleting the second of three leaves "tres" at position 2, and deleting the third leaves "dos" at
// position 2. Either way the label reads "Mensaje 2 de 2" and the next arrow is disabled.
void TstVEmensajes::borrar_data()
{
    QTest::addColumn<int>("desde");
    QTest::addColumn<QString>("queda");
    QTest::addColumn<QStringList>("restantes");
    QTest::newRow("the second of three") << 2 << "tres" << QStringList{"uno", "tres"};
    QTest::newRow("the last of three") << 3 << "dos" << QStringList{"uno", "dos"};
}

void TstVEmensajes::borrar()
{
    QFETCH(int, desde);
    QFETCH(QString, queda);
    QFETCH(QStringList, restantes);
    arrancar(kTres);
    conVentana([&](TVEmensajes *v) {
        // desde - 1 clicks on the next arrow reach message desde, counting from 1.
        for (int i = 1; i < desde; ++i)
            QTest::mouseClick(der(v), Qt::LeftButton);
        QTest::mouseClick(SpeedButton3(v), Qt::LeftButton);
        QVERIFY(v->isVisible());
        QCOMPARE(etiqueta(v)->text(), QStringLiteral("Mensaje 2 de 2"));
        QCOMPARE(Memo(v)->toPlainText(), queda);
        QVERIFY(!der(v)->isEnabled());
        // The main window's count drops straight away, even though the file is only rewritten
        // later.
        QCOMPARE(w->almacenados, 2);
        // The store changes only when the window closes.
        QCOMPARE(almacen(), kTres);
    });
    QCOMPARE(almacen(), restantes);
    QCOMPARE(w->almacenados, 2);
    // With messages still stored, the main window's Boton3 stays enabled.
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("Boton3"))->isEnabled());
}

// Deleting the only message closes the window and removes the file. The count goes to 0, Boton3
// and MEMA become disabled, and EMA stays enabled.
void TstVEmensajes::borrarElUnico()
{
    arrancar({"solo"});
    QVERIFY(w->findChild<QToolButton *>(QStringLiteral("Boton3"))->isEnabled() &&
            w->findChild<QAction *>(QStringLiteral("MEMA"))->isEnabled() &&
            w->findChild<QAction *>(QStringLiteral("EMA"))->isEnabled());
    conVentana([&](TVEmensajes *v) {
        QTest::mouseClick(SpeedButton3(v), Qt::LeftButton);
        QVERIFY(!v->isVisible());
    });
    QVERIFY(!QFileInfo::exists(ruta()));
    QCOMPARE(w->almacenados, 0);
    QVERIFY(!w->findChild<QToolButton *>(QStringLiteral("Boton3"))->isEnabled());
    QVERIFY(!w->findChild<QAction *>(QStringLiteral("MEMA"))->isEnabled());
    QVERIFY(w->findChild<QAction *>(QStringLiteral("EMA"))->isEnabled());
}

// The limit object lives until the lambda ends, so it covers the write done by close() and nothing
// after it.
void TstVEmensajes::escrituraFallida()
{
    arrancar(kTres);
    test::BoxAnswerer cajas;
    conVentana([&](TVEmensajes *v) {
        QTest::mouseClick(SpeedButton3(v), Qt::LeftButton);
        QCOMPARE(w->almacenados, 2);
        // A file size limit stands in for a full disk.
        const test::FileSizeLimit limite(300);
        v->close();
    });
    // Exactly one critical message box reports the failed write; BoxAnswerer records it and
    // answers it.
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("Disk full."));
    QCOMPARE(cajas.seen[0].icon, QMessageBox::Critical);
    // The old store is whole, and the count follows it.
    QCOMPARE(test::readFile(ruta()), fichero(kTres));
    QCOMPARE(w->almacenados, 3);
}

// Five stray bytes follow three whole records. BoxAnswerer is created before arrancar because the
// file is read at start-up, and that read produces the one message box. The three whole records
// still load.
void TstVEmensajes::ficheroConTrozo()
{
    test::writeFile(ruta(), fichero(kTres) + "trozo");
    test::BoxAnswerer cajas;
    arrancar({});
    QCOMPARE(w->almacenados, 3);
    conVentana([&](TVEmensajes *v) {
        QCOMPARE(etiqueta(v)->text(), QStringLiteral("Mensaje 1 de 3"));
        QTest::mouseClick(der(v), Qt::LeftButton);
        QCOMPARE(Memo(v)->toPlainText(), QStringLiteral("dos"));
    });
    QCOMPARE(cajas.seen.size(), 1);
    QCOMPARE(cajas.seen[0].text, QStringLiteral("Read beyond end of file."));
    // Written back whole.
    QCOMPARE(test::readFile(ruta()), fichero(kTres));
}

void TstVEmensajes::sinCambiosNoSeEscribe_data()
{
    QTest::addColumn<bool>("editar");
    QTest::newRow("browsed") << false;
    QTest::newRow("edited to the same text") << true;
}

// Records are built by hand at kTamRegistro bytes each, filled with 'a' + i. Byte 0 holds the
// recipient's length and the recipient follows from byte 1; byte 51 holds the text's length and
// the text follows from byte 52. The fill bytes after each text differ from what codificar would
// write, so any rewrite would show up in the bytes.
void TstVEmensajes::sinCambiosNoSeEscribe()
{
    // A store written by an earlier version: leftovers after each record's texts.
    QFETCH(bool, editar);
    QByteArray bytes;
    for (int i = 1; i <= 3; ++i) {
        QByteArray r(almacen::kTamRegistro, char('a' + i));
        const QByteArray dest = "d" + QByteArray::number(i) + "@example.org";
        r[0] = char(dest.size());
        r.replace(1, dest.size(), dest);
        r[51] = char(kTres[i - 1].size());
        r.replace(52, kTres[i - 1].size(), kTres[i - 1].toLatin1());
        bytes += r;
    }
    test::writeFile(ruta(), bytes);
    const QByteArray nativa = QFile::encodeName(ruta());
    // The modification time is set back to a fixed second. After the window closes, the time is
    // checked too, so that a rewrite with identical bytes would still be caught.
    const utimbuf hace{1000000000, 1000000000};
    QCOMPARE(::utime(nativa.constData(), &hace), 0);
    arrancar({});
    conVentana([&](TVEmensajes *v) {
        QTest::mouseClick(der(v), Qt::LeftButton);
        QCOMPARE(Memo(v)->toPlainText(), QStringLiteral("dos"));
        if (editar) {
            QTest::mouseClick(SpeedButton2(v), Qt::LeftButton);
            // "do\ns" joins to "dos", the same text as before, so this counts as no change.
            Memo(v)->setPlainText(QStringLiteral("do\ns"));
            QTest::mouseClick(aceptar(v), Qt::LeftButton);
        }
        QTest::mouseClick(der(v), Qt::LeftButton);
        QCOMPARE(etiqueta(v)->text(), QStringLiteral("Mensaje 3 de 3"));
    });
    struct stat st;
    QCOMPARE(::stat(nativa.constData(), &st), 0);
    QCOMPARE(test::readFile(ruta()), bytes);
    QCOMPARE(qint64(st.st_mtim.tv_sec), qint64(1000000000));
    QCOMPARE(w->almacenados, 3);
}

// Typing goes through the box's live limit, which depends on the sender address; 140 key presses
// keep only the first 136 characters.
void TstVEmensajes::limiteDeEscritura()
{
    arrancar(kTres);
    // A sender address of 20 characters leaves 136.
    w->estado().correo_remitente = QStringLiteral("abcdefghij@xyz.org12");
    conVentana([&](TVEmensajes *v) {
        QTest::mouseClick(SpeedButton2(v), Qt::LeftButton);
        Memo(v)->clear();
        Memo(v)->setFocus();
        QTest::keyClicks(Memo(v), QString(140, 'x'));
        QCOMPARE(Memo(v)->toPlainText(), QString(136, 'x'));
    });
}

// The window is moved, and after it closes the Left and Top values in the placement file hold its
// client-area corner. The second opening must land exactly there. init removes this group, so the
// value can only come from this move.
void TstVEmensajes::lugarGuardado()
{
    arrancar(kTres);
    QPoint lugar;
    conVentana([&](TVEmensajes *v) {
        v->move(v->pos() + QPoint(17, 9));
        // The place kept is the client area's.
        lugar = v->geometry().topLeft();
    });
    QSettings ini(FormPlacement::fileName(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("mensajes-almacenados"));
    QCOMPARE(ini.value(QStringLiteral("Left")).toInt(), lugar.x());
    QCOMPARE(ini.value(QStringLiteral("Top")).toInt(), lugar.y());
    conVentana([&](TVEmensajes *v) { QCOMPARE(v->geometry().topLeft(), lugar); });
}

// Every control has a name a screen reader speaks, and the window says what Esc does to an
// edit.
void TstVEmensajes::nombresAccesibles()
{
    arrancar(kTres);
    conVentana([&](TVEmensajes *v) {
        const QList<QPair<QWidget *, QString>> nombres = {
            {direccion(v), "Destinatario"}, {Memo(v), "Mensaje"},
            {izq(v), "Mensaje Anterior"},   {der(v), "Mensaje Siguiente"},
            {aceptar(v), "Aceptar"},        {SpeedButton1(v), "Añadir"},
            {SpeedButton2(v), "Editar"},    {SpeedButton3(v), "Borrar"}};
        // Each listed control must expose an accessible interface whose name is the given text.
        for (const auto &[control, nombre] : nombres) {
            QAccessibleInterface *i = QAccessible::queryAccessibleInterface(control);
            QVERIFY(i);
            QCOMPARE(i->text(QAccessible::Name), nombre);
        }
        // The label keeps its live text as its name.
        QCOMPARE(QAccessible::queryAccessibleInterface(etiqueta(v))->text(QAccessible::Name),
                 QStringLiteral("Mensaje 1 de 3"));
        // The recipient is text to read, not an edit box that refuses the keys; its text
        // reads as it shows.
        QAccessibleInterface *destinatario = QAccessible::queryAccessibleInterface(direccion(v));
        QVERIFY(destinatario->state().readOnly);
        QVERIFY(!destinatario->state().editable);
        QVERIFY(!destinatario->editableTextInterface());
        QCOMPARE(destinatario->text(QAccessible::Value), QStringLiteral("d1@example.org"));
        QAccessibleTextInterface *texto = destinatario->textInterface();
        QVERIFY(texto);
        QCOMPARE(texto->characterCount(), 14);
        QCOMPARE(texto->text(0, 2), QStringLiteral("d1"));
        // The window's accessible description must mention Esc, Aceptar and "se pierde".
        const QString descripcion =
            QAccessible::queryAccessibleInterface(v)->text(QAccessible::Description);
        QVERIFY2(descripcion.contains(QLatin1String("Esc")) &&
                     descripcion.contains(QLatin1String("Aceptar")) &&
                     descripcion.contains(QLatin1String("se pierde")),
                 qPrintable(descripcion));
        QCOMPARE(SpeedButton1(v)->toolTip(), QStringLiteral("Añadir mensaje (Alt+A)"));
        QCOMPARE(SpeedButton2(v)->toolTip(), QStringLiteral("Editar Mensaje (Alt+E)"));
        QCOMPARE(SpeedButton3(v)->toolTip(), QStringLiteral("Borrar Mensaje (Alt+B)"));
    });
}

// The toolbar's commands by key alone, from wherever the focus is. A button's key clicks it
// a moment later, as Qt animates the press.
void TstVEmensajes::teclado_data()
{
    QTest::addColumn<int>("tecla");
    QTest::addColumn<bool>("desdeElTexto"); // the focus in the text box while editing
    QTest::addColumn<QString>("rotulo");    // empty once the window has closed
    QTest::addColumn<bool>("editando");
    QTest::addColumn<QStringList>("queda");
    // Alt+E enters editing at position 1 and changes nothing, while Alt+B deletes the first
    // message. The third row deletes during an edit and editing stays on. Alt+A closes the window
    // and leaves the store as it was.
    QTest::newRow("Alt+E edits") << int(Qt::Key_E) << false << "Mensaje 1 de 3" << true << kTres;
    QTest::newRow("Alt+B deletes")
        << int(Qt::Key_B) << false << "Mensaje 1 de 2" << false << QStringList{"dos", "tres"};
    QTest::newRow("Alt+B deletes while editing")
        << int(Qt::Key_B) << true << "Mensaje 1 de 2" << true << QStringList{"dos", "tres"};
    QTest::newRow("Alt+A closes") << int(Qt::Key_A) << false << QString() << false << kTres;
}

void TstVEmensajes::teclado()
{
    QFETCH(int, tecla);
    QFETCH(bool, desdeElTexto);
    QFETCH(QString, rotulo);
    QFETCH(bool, editando);
    QFETCH(QStringList, queda);
    arrancar(kTres);
    conVentana([&](TVEmensajes *v) {
        QVERIFY(QTest::qWaitForWindowActive(v));
        // Keys reach the window's commands once the application has taken it as active.
        QTRY_COMPARE(QApplication::activeWindow(), v);
        // To delete while editing, Alt+E is pressed first from the address, then the focus moves
        // into the text box, so that Alt+B is sent from there.
        if (desdeElTexto) {
            QTest::keyClick(direccion(v), Qt::Key_E, Qt::AltModifier);
            QTRY_VERIFY(!Memo(v)->isReadOnly());
            Memo(v)->setFocus();
            QTRY_VERIFY(Memo(v)->hasFocus());
        }
        // The key goes to whichever widget has the focus, which checks that the command works from
        // any control.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(tecla), Qt::AltModifier);
        if (rotulo.isEmpty()) {
            QTRY_VERIFY(!v->isVisible());
            // The window has closed, so there is no label left to check; only the store is
            // compared below.
            return;
        }
        QTRY_COMPARE(etiqueta(v)->text(), rotulo);
        QTRY_COMPARE(aceptar(v)->isVisible(), editando);
        QCOMPARE(!Memo(v)->isReadOnly(), editando);
    });
    QCOMPARE(almacen(), queda);
}

// The position label shows its whole text at its place, up to six-digit counts.
void TstVEmensajes::etiquetaLarga_data()
{
    QTest::addColumn<int>("cuenta");
    QTest::newRow("3") << 3;
    QTest::newRow("1000") << 1000;
    QTest::newRow("999999") << 999999;
}

// The count and position are set directly and redrawn, with no messages behind them. The label
// must show the whole text without changing its geometry.
void TstVEmensajes::etiquetaLarga()
{
    QFETCH(int, cuenta);
    arrancar(kTres);
    conVentana([&](TVEmensajes *v) {
        const QRect lugar = etiqueta(v)->geometry();
        w->almacenados = cuenta;
        v->posicion = cuenta;
        v->actualizar();
        QCOMPARE(etiqueta(v)->text(), QStringLiteral("Mensaje %1 de %1").arg(cuenta));
        QCOMPARE(etiqueta(v)->geometry(), lugar);
        // Painted red on a plain background: red in the middle, none at either edge, where
        // a text too wide for its place is cut.
        const QImage imagen = etiqueta(v)->grab().toImage();
        // Counts strongly red pixels in columns x0 up to x1 over the full height: red above 150,
        // green and blue below 100.
        const auto rojos = [&](int x0, int x1) {
            int n = 0;
            for (int x = x0; x < x1; ++x)
                for (int y = 0; y < imagen.height(); ++y) {
                    const QColor c = imagen.pixelColor(x, y);
                    n += c.red() > 150 && c.green() < 100 && c.blue() < 100;
                }
            return n;
        };
        // More than 20 red pixels overall proves the text was painted, and none in the two-pixel
        // strips at each edge shows it was not cut off.
        QVERIFY(rojos(0, imagen.width()) > 20);
        QCOMPARE(rojos(0, 2), 0);
        QCOMPARE(rojos(imagen.width() - 2, imagen.width()), 0);
        // Puts back the real count and position before the window closes over the three stored
        // messages.
        w->almacenados = 3;
        v->posicion = 1;
        v->actualizar();
    });
}

// The focus stays where the user works: an arrow that goes off hands it to the other one
// (or to the text when neither leads anywhere), Alt+E to the text, "Aceptar" to "Editar";
// it never lands on the read-only recipient on the way. The position left after a move or a
// deletion is said to a screen reader as a notification.
void TstVEmensajes::foco_data()
{
    QTest::addColumn<QStringList>("textos");
    QTest::addColumn<QString>("desde");     // the control that has the focus first
    QTest::addColumn<QStringList>("pasos"); // an arrow or "aceptar" pressed with Space, or Alt+key
    QTest::addColumn<QString>("enfocado");  // the control that has it at the end
    QTest::addColumn<QString>("dicho");     // the last notification, if any
    QTest::newRow("the next arrow at the last message: the previous one")
        << kTres << "der" << QStringList{"der", "der"} << "izq"
        << "Mensaje 3 de 3";
    QTest::newRow("the previous arrow at the first message: the next one")
        << kTres << "der" << QStringList{"der", "izq", "izq"} << "der"
        << "Mensaje 1 de 3";
    // With two messages, deleting the first leaves one message and both arrows disabled, so the
    // focus goes to the text.
    QTest::newRow("a deletion leaves one message: the text")
        << QStringList{"uno", "dos"} << "der" << QStringList{"alt+b"} << "Memo"
        << "Mensaje 1 de 1";
    QTest::newRow("a deletion at the last message: the previous arrow")
        << kTres << "der" << QStringList{"der", "der", "alt+b"} << "izq"
        << "Mensaje 2 de 2";
    QTest::newRow("Alt+E: the text") << kTres << "der" << QStringList{"alt+e"} << "Memo"
                                     << "";
    QTest::newRow("Aceptar: Editar")
        << kTres << "der" << QStringList{"alt+e", "aceptar"} << "SpeedButton2"
        << "";
}

// Records the name of every widget that gains focus while the steps run. Afterwards it checks the
// final focus holder, that the address box never received the focus, and what the last
// notification said.
void TstVEmensajes::foco()
{
    QFETCH(QStringList, textos);
    QFETCH(QString, desde);
    QFETCH(QStringList, pasos);
    QFETCH(QString, enfocado);
    QFETCH(QString, dicho);
    arrancar(textos);
    QStringList pasados;
    QString ultimoDicho;
    conVentana([&](TVEmensajes *v) {
        QVERIFY(QTest::qWaitForWindowActive(v));
        QTRY_COMPARE(QApplication::activeWindow(), v);
        auto *inicio = v->findChild<QWidget *>(desde);
        inicio->setFocus();
        QTRY_VERIFY(inicio->hasFocus());
        // The connection has v as its context, and it is disconnected before the lambda's locals
        // it captures go out of use.
        const auto conexion =
            connect(qApp, &QApplication::focusChanged, v, [&](QWidget *, QWidget *ahora) {
                if (ahora)
                    pasados << ahora->objectName();
            });
        for (const QString &paso : pasos) {
            if (paso.startsWith(QLatin1String("alt+"))) {
                // A window's shortcut, sent to the window: the focus stays where it is. The
                // toolbar button it presses is pressed for a moment, and acts once it is up.
                const auto letra = paso.back().unicode();
                // Maps the step's letter to a key, relying on Qt::Key_A to Key_Z being
                // consecutive. For example, "alt+b" gives 'b' - 'a' = 1, which is Key_A + 1 =
                // Key_B, and it picks SpeedButton3.
                const auto tecla = Qt::Key(Qt::Key_A + (letra - 'a'));
                auto *boton = v->findChild<QToolButton *>(letra == 'a'   ? "SpeedButton1"
                                                          : letra == 'e' ? "SpeedButton2"
                                                                         : "SpeedButton3");
                QTest::keyClick(v, tecla, Qt::AltModifier);
                // The button is down immediately after the key and releases a moment later; the
                // QTRY waits for that release, when the command has acted.
                QVERIFY(boton->isDown());
                QTRY_VERIFY(!boton->isDown());
            } else {
                auto *boton = v->findChild<QPushButton *>(paso);
                boton->setFocus();
                QTest::keyClick(boton, Qt::Key_Space);
            }
        }
        disconnect(conexion);
        QCOMPARE(QApplication::focusWidget()->objectName(), enfocado);
        // Notifications are children named "Nota", and only the last one is checked. When there
        // are none, ultimoDicho stays empty, which matches the rows with no expected notification.
        const QList<QWidget *> notas = v->findChildren<QWidget *>(QStringLiteral("Nota"));
        if (!notas.isEmpty()) {
            QAccessibleInterface *nota = QAccessible::queryAccessibleInterface(notas.last());
            QCOMPARE(nota->role(), QAccessible::Notification);
            QVERIFY(notas.last()->isVisible());
            ultimoDicho = nota->text(QAccessible::Name);
        }
    });
    // The joined list of focus holders is printed if the address box ever appears in it.
    QVERIFY2(!pasados.contains(QStringLiteral("direccion")), qPrintable(pasados.join(' ')));
    QCOMPARE(ultimoDicho, dicho);
}

QTEST_MAIN(TstVEmensajes)
#include "tst_vemensajes.moc"
