/*
 * Tests the lookup of a session bus address advertised on an X display: anunciar() plays the part
 * of dbus-launch, creating a hidden window that owns a per-user, per-machine selection and carries
 * the address in a property, and cleanup() destroys those windows after each test. direccion and
 * sinDueno check which property contents and selection names bus_sesion::direccionEnPantalla
 * accepts, cuando checks under which environment bus_sesion::direccionAutolanzada searches the
 * display at all, and conexion connects through a real dbus-daemon while starting programs is
 * forbidden by a seccomp filter. conexion must stay the last slot, since that filter cannot be
 * lifted from the test thread.
 */
#include "shell/BusSesion.h"

#include "TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pulsara;

namespace
{

// From here on this thread, and every thread and process it starts, cannot run a program:
// dbus-launch cannot be what finds the bus.
bool sinProgramas()
{
#if defined(__x86_64__)
    // Each entry is a BPF step over seccomp_data: any architecture other than x86_64 gets EPERM;
    // then execve jumps two ahead and execveat one ahead to the same EPERM return, and every other
    // call falls through to ALLOW.
    sock_filter filtro[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execve, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execveat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
    };
    // NO_NEW_PRIVS must be set first, or an unprivileged process cannot install a filter; once
    // installed, the filter holds for this thread and whatever it creates, and cannot be removed.
    const sock_fprog programa{static_cast<unsigned short>(std::size(filtro)), filtro};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa) == 0;
#else
    // On other architectures no filter is built, and conexion() skips.
    return false;
#endif
}

} // namespace

// The session bus kept on the X display is found as dbus-launch finds it, and only where
// the bus library would ask dbus-launch. Runs on a virtual screen of its own.
class TstBusSesion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void direccion_data();
    void direccion();
    void sinDueno();
    void cuando_data();
    void cuando();
    void conexion();

private:
    // Advertises a bus on the display as dbus-launch does: a window that owns the
    // selection and holds the address. Gone at cleanup().
    void anunciar(const QByteArray &seleccion, const QByteArray &datos,
                  xcb_atom_t tipo = XCB_ATOM_STRING, uint8_t formato = 8);
    xcb_atom_t atomo(const QByteArray &nombre);
    // The selection name for the real user and machine, from the values read in initTestCase().
    QByteArray seleccionPropia() const
    {
        return "_DBUS_SESSION_BUS_SELECTION_" + m_usuario + '_' + m_maquina;
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_raiz = 0;
    // Windows made by anunciar(); destroying them in cleanup() also drops the selections they own.
    QList<xcb_window_t> m_ventanas;
    QByteArray m_usuario, m_maquina;
};

void TstBusSesion::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X display (the test runs on a virtual screen of its own)");
    // A few tries, should the server be slow to take connections.
    for (int intento = 0; intento < 50; ++intento) {
        // Up to 50 tries, 100 ms apart, about five seconds in all.
        m_c = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(m_c))
            break;
        xcb_disconnect(m_c);
        m_c = nullptr;
        QThread::msleep(100);
    }
    QVERIFY(m_c && !xcb_connection_has_error(m_c));
    // The first screen's root is the parent of every announcing window.
    m_raiz = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    // The current user's login name, the user part of seleccionPropia().
    m_usuario = getpwuid(getuid())->pw_name;
    // The first of these files that opens gives the machine id; it must be 32 characters for
    // seleccionPropia() to have the expected form.
    for (const char *ruta : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile f{QString::fromLatin1(ruta)};
        if (f.open(QIODevice::ReadOnly)) {
            m_maquina = f.readAll().trimmed();
            break;
        }
    }
    QCOMPARE(m_maquina.size(), 32);
}

void TstBusSesion::cleanupTestCase()
{
    if (m_c)
        xcb_disconnect(m_c);
}

void TstBusSesion::cleanup()
{
    for (xcb_window_t w : std::as_const(m_ventanas))
        xcb_destroy_window(m_c, w);
    m_ventanas.clear();
    // A round trip: its reply comes only after the server has handled the destroys, so the next
    // test starts with no leftover owner.
    free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

xcb_atom_t TstBusSesion::atomo(const QByteArray &nombre)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        m_c, xcb_intern_atom(m_c, 0, uint16_t(nombre.size()), nombre.constData()), nullptr);
    // only_if_exists is 0, so a missing atom is created; a failed reply yields XCB_ATOM_NONE.
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

void TstBusSesion::anunciar(const QByteArray &seleccion, const QByteArray &datos, xcb_atom_t tipo,
                            uint8_t formato)
{
    const xcb_window_t w = xcb_generate_id(m_c);
    // An input-only 10×10 window off the screen: it is never seen, and only owns the selection and
    // holds the property.
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_raiz, -20, -20, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The length is counted in units of the format: 64 bytes at format 32 give 16 units.
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atomo("_DBUS_SESSION_BUS_ADDRESS"), tipo,
                        formato, uint32_t(datos.size() / (formato / 8)), datos.constData());
    xcb_set_selection_owner(m_c, w, atomo(seleccion), XCB_CURRENT_TIME);
    // A round trip, so the property and the ownership exist before the code under test looks for
    // them on its own connection.
    free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    m_ventanas << w;
}

void TstBusSesion::direccion_data()
{
    QTest::addColumn<QByteArray>("datos");
    QTest::addColumn<bool>("texto");
    QTest::addColumn<int>("formato");
    QTest::addColumn<QString>("esperada"); // empty: nothing found

    const QByteArray dir = "unix:path=/tmp/dbus-AbC123,guid=0123456789abcdef0123456789abcdef";
    QTest::newRow("address") << dir << true << 8 << QString::fromLatin1(dir);
    QTest::newRow("escaped value") << QByteArray("unix:path=/tmp/a%20b") << true << 8
                                   << QStringLiteral("unix:path=/tmp/a%20b");
    // dbus-launch reads the text as a C string.
    QTest::newRow("ends at a NUL") << QByteArray("unix:path=/tmp/x\0junk", 21) << true << 8
                                   << QStringLiteral("unix:path=/tmp/x");
    // This row and the ones below must yield nothing: a blank, a control byte, bytes above 127, no
    // bytes, a type other than STRING, 32-bit units, or 5011 bytes.
    QTest::newRow("blank inside") << QByteArray("unix:path=/tmp/a b") << true << 8 << QString();
    QTest::newRow("control character")
        << QByteArray("unix:path=/tmp/\x01") << true << 8 << QString();
    QTest::newRow("not ASCII") << QByteArray("unix:path=/tmp/\xc3\xb1") << true << 8 << QString();
    QTest::newRow("empty") << QByteArray() << true << 8 << QString();
    QTest::newRow("not a STRING") << dir << false << 8 << QString();
    QTest::newRow("32-bit units") << dir.left(64) << true << 32 << QString();
    // More than dbus-launch reads in one piece.
    QTest::newRow("too long") << QByteArray("unix:path=/") + QByteArray(5000, 'a') << true << 8
                              << QString();
}

void TstBusSesion::direccion()
{
    QFETCH(QByteArray, datos);
    QFETCH(bool, texto);
    QFETCH(int, formato);
    QFETCH(QString, esperada);
    // The selection names user "alguien" and a machine id of 32 'f', matching the lookup below, so
    // only the property's content decides the result.
    anunciar("_DBUS_SESSION_BUS_SELECTION_alguien_" + QByteArray(32, 'f'), datos,
             texto ? xcb_atom_t(XCB_ATOM_STRING) : atomo("UTF8_STRING"), uint8_t(formato));
    const std::optional<std::string> d =
        bus_sesion::direccionEnPantalla(nullptr, "alguien", std::string(32, 'f'));
    QCOMPARE(d ? QString::fromStdString(*d) : QString(), esperada);
}

void TstBusSesion::sinDueno()
{
    // Kept for another user, another machine, or not at all: nothing is found.
    anunciar("_DBUS_SESSION_BUS_SELECTION_otro_" + QByteArray(32, 'f'), "unix:path=/tmp/otro");
    anunciar("_DBUS_SESSION_BUS_SELECTION_alguien_" + QByteArray(32, 'e'), "unix:path=/tmp/e");
    // No selection matches "alguien" with machine 'f'×32: one is for user "otro", the other for
    // machine 'e'×32; "nadie" has none at all.
    QVERIFY(!bus_sesion::direccionEnPantalla(nullptr, "alguien", std::string(32, 'f')));
    QVERIFY(!bus_sesion::direccionEnPantalla(nullptr, "nadie", std::string(32, 'a')));
    // A display that cannot be reached.
    QVERIFY(!bus_sesion::direccionEnPantalla(":4093", "alguien", std::string(32, 'f')));
}

void TstBusSesion::cuando_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("valor");
    QTest::addColumn<bool>("socketEnCarpeta");
    QTest::addColumn<bool>("buscada");

    // Columns: a variable to set (empty for none), its value, whether a socket named bus exists in
    // the runtime folder, and whether the display should be searched.
    QTest::newRow("nothing else known") << QByteArray() << QByteArray() << false << true;
    QTest::newRow("address in the environment") << QByteArray("DBUS_SESSION_BUS_ADDRESS")
                                                << QByteArray("unix:path=/tmp/z") << false << false;
    // Set, even empty, the library takes it and asks no one.
    QTest::newRow("empty address in the environment")
        << QByteArray("DBUS_SESSION_BUS_ADDRESS") << QByteArray() << false << false;
    QTest::newRow("bus in the runtime folder") << QByteArray() << QByteArray() << true << false;
    // DISPLAY set to an empty value counts as no display.
    QTest::newRow("no display") << QByteArray("DISPLAY") << QByteArray() << false << false;
}

void TstBusSesion::cuando()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, valor);
    QFETCH(bool, socketEnCarpeta);
    QFETCH(bool, buscada);

    // A bus is always advertised for the real user and machine, so whenever the display is
    // searched the result is unix:path=/tmp/propio.
    anunciar(seleccionPropia(), "unix:path=/tmp/propio");
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    const QByteArray antesDisplay = qgetenv("DISPLAY");
    const QByteArray antesBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Set-but-empty and unset are told apart, so the variable can be put back in exactly the state
    // it had.
    const bool habiaBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray antesRuntime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The runtime folder points at an empty temporary folder, so only the row's socket can be
    // found there.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(carpeta.path()));
    int s = -1;
    if (socketEnCarpeta) {
        // Binding creates the socket file carpeta/bus; it is never listened on.
        s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray ruta = QFile::encodeName(carpeta.filePath(QStringLiteral("bus")));
        // qstrncpy always ends the copy with a NUL within sun_path's size.
        qstrncpy(a.sun_path, ruta.constData(), sizeof a.sun_path);
        QCOMPARE(bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    }
    if (!variable.isEmpty())
        qputenv(variable.constData(), valor);

    const std::optional<std::string> d = bus_sesion::direccionAutolanzada();

    // The environment is restored before any QCOMPARE, since a failing comparison returns from the
    // function and would leave the environment changed for later rows.
    if (s >= 0)
        close(s);
    qputenv("DISPLAY", antesDisplay);
    qputenv("XDG_RUNTIME_DIR", antesRuntime);
    if (habiaBus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", antesBus);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCOMPARE(d.has_value(), buscada);
    if (buscada)
        QCOMPARE(QString::fromStdString(*d), QStringLiteral("unix:path=/tmp/propio"));
}

void TstBusSesion::conexion()
{
    // A real bus kept on the display, and no program can be started: the session bus is
    // reached all the same, through the address on the display. Last: the rule against
    // programs stays on this thread.
    QTemporaryDir carpeta;
    QVERIFY(carpeta.isValid());
    QProcess demonio;
    // --print-address=1 writes the daemon's listening address to its standard output, read below;
    // unix:dir= puts its socket in the temporary folder.
    demonio.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1"),
                   QStringLiteral("--address=unix:dir=") + carpeta.path()});
    QVERIFY2(demonio.waitForStarted(), "dbus-daemon is needed");
    // Waits up to 10 seconds for the first full line.
    QTRY_VERIFY_WITH_TIMEOUT(demonio.canReadLine(), 10000);
    const QByteArray direccion = demonio.readLine().trimmed();
    QVERIFY(direccion.startsWith("unix:"));
    // The daemon's real address is advertised for this user and machine, with
    // DBUS_SESSION_BUS_ADDRESS unset below.
    anunciar(seleccionPropia(), direccion);

    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(carpeta.path()));
    // Installed only after dbus-daemon has been started, since the filter would stop that start
    // too.
    if (!sinProgramas())
        QSKIP("cannot forbid starting programs here");
    {
        // Constructed and destroyed at once; the session connection must stay usable after it is
        // gone.
        const BusSesion bus;
    }
    const QDBusConnection sesion = QDBusConnection::sessionBus();
    QVERIFY(sesion.isConnected());
    QCOMPARE(sesion.name(), QStringLiteral("qt_default_session_bus"));
    QVERIFY(sesion.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));
    // Killed and waited for, so no daemon outlives the test.
    demonio.kill();
    demonio.waitForFinished();
}

QTEST_GUILESS_MAIN(TstBusSesion)
#include "tst_bussesion.moc"
