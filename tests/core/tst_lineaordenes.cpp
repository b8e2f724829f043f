/*
 * Runs the built program as a child process with the display variables stripped and checks its
 * exit code, its output, its error text and the folders it leaves, then calls the parsing and
 * display-detection functions of LineaOrdenes directly. Each child gets a fresh temporary folder
 * that serves as both its working directory and the parent of its XDG data folder, so anything
 * written there shows in the final listing. The data functions feed rows to their test slots, and
 * sinPantalla builds the shared starting environment.
 */
#include "CoreTestSupport.h"

#include "core/LineaOrdenes.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace pulsara;

// The command line of the real program, run without a screen.
class TstLineaOrdenes : public QObject
{
    Q_OBJECT
private slots:
    void ordenes_data();
    void ordenes();
    void peticion_data();
    void peticion();
    void carpetaUsuario();
    void carpetaUsuarioImposible();
    void hayPantalla_data();
    void hayPantalla();

private:
    // Gives the child no display unless a test puts a variable back.
    static QProcessEnvironment sinPantalla();
};

QProcessEnvironment TstLineaOrdenes::sinPantalla()
{
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM is removed as well, so a platform set for the test runner itself does not
    // reach the child and hide the missing display.
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        entorno.remove(QString::fromLatin1(v));
    return entorno;
}

void TstLineaOrdenes::ordenes_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("plataforma");
    QTest::addColumn<int>("estado");
    QTest::addColumn<QStringList>("enLaSalida");
    QTest::addColumn<QString>("enElError"); // one line holding this, or nothing at all
    // Every one of these texts must appear somewhere in the standard output of the help rows; "-h"
    // must print the same help as "--help".
    const QStringList ayuda = {"--help",         "--version",    "--carpeta-usuario",
                               "/datos/pulsara", "modem.ini",    "enviando.txt",
                               "módem",          "--en-bandeja", "notificación"};
    QTest::newRow("--help") << QStringList{"--help"} << "" << 0 << ayuda << "";
    QTest::newRow("-h") << QStringList{"-h"} << "" << 0 << ayuda << "";
    QTest::newRow("--version") << QStringList{"--version"} << "" << 0
                               << QStringList{"Pulsara 4.6\n"} << "";
    // Help still exits 0 with the folder option before it, and the final empty listing shows that
    // the folder was not made either.
    QTest::newRow("help wins over the folder")
        << QStringList{"--carpeta-usuario", "--help"} << "" << 0 << ayuda << "";
    // A wrong option exits with 2 and one error line that contains its name; the check is a
    // substring match, so the dashes may be printed or not.
    QTest::newRow("unknown option")
        << QStringList{"--enviar-todo"} << "" << 2 << QStringList{} << "enviar-todo";
    // With a platform that needs no display, a wrong option still gives 2 rather than starting.
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << "offscreen" << 2 << QStringList{} << "x";
    QTest::newRow("stray argument")
        << QStringList{"mensaje"} << "" << 2 << QStringList{} << "mensaje";
    // Without a display the exit code is 1, and the single error line contains "pantalla",
    // whatever other valid options are given.
    QTest::newRow("no display") << QStringList{} << "" << 1 << QStringList{} << "pantalla";
    QTest::newRow("no display, with the folder")
        << QStringList{"--carpeta-usuario"} << "" << 1 << QStringList{} << "pantalla";
    QTest::newRow("no display, hidden in the tray")
        << QStringList{"--en-bandeja", "--carpeta-usuario"} << "" << 1 << QStringList{}
        << "pantalla";
    // Asking for X11 explicitly does not count as a display when DISPLAY is unset.
    QTest::newRow("X11 asked for, no display")
        << QStringList{} << "xcb" << 1 << QStringList{} << "pantalla";
}

// --help, --version and a wrong option are answered on a terminal without a display;
// without one the program says in one line that it needs one.
void TstLineaOrdenes::ordenes()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, plataforma);
    QFETCH(int, estado);
    QFETCH(QStringList, enLaSalida);
    QFETCH(QString, enElError);
    QTemporaryDir casa;
    QProcessEnvironment entorno = sinPantalla();
    // The data folder points at a "datos" subfolder that does not exist yet, so creating it would
    // show up in the listing at the end.
    entorno.insert(QStringLiteral("XDG_DATA_HOME"), casa.filePath(QStringLiteral("datos")));
    if (!plataforma.isEmpty())
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), plataforma);
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.setWorkingDirectory(casa.path());
    p.start(QStringLiteral(PULSARA_EXECUTABLE), argumentos);
    // These rows must exit on their own; waitForFinished returns false after 30000 ms, failing the
    // row instead of hanging.
    QVERIFY(p.waitForFinished(30000));
    const QString salida = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString error = QString::fromLocal8Bit(p.readAllStandardError());
    // A crash would give a meaningless exit code, so a normal exit is checked first.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), estado);
    for (const QString &texto : enLaSalida)
        QVERIFY2(salida.contains(texto), qPrintable(salida));
    if (enElError.isEmpty()) {
        // An empty expectation means standard error must be entirely empty, not just free of one
        // text.
        QCOMPARE(error, QString());
    } else {
        QVERIFY2(error.contains(enElError), qPrintable(error));
        // Exactly one newline, at the end, with nothing on standard output: the error is a single
        // line and the only output.
        QCOMPARE(error.count(QLatin1Char('\n')), 1);
        QVERIFY(error.endsWith(QLatin1Char('\n')));
        QVERIFY(salida.isEmpty());
    }
    // Nothing was made in the current folder or in the data folder.
    QCOMPARE(QDir(casa.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TstLineaOrdenes::peticion_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<bool>("carpetaUsuario");
    QTest::addColumn<bool>("enBandeja");
    QTest::newRow("nothing") << QStringList{} << false << false;
    QTest::newRow("the folder") << QStringList{"--carpeta-usuario"} << true << false;
    QTest::newRow("hidden in the tray") << QStringList{"--en-bandeja"} << false << true;
    QTest::newRow("as the desktop starts it at login")
        << QStringList{"--carpeta-usuario", "--en-bandeja"} << true << true;
    // Qt's own "-platform offscreen" pair is not taken as a stray argument, and the option after
    // it is still read.
    QTest::newRow("among Qt's options")
        << QStringList{"-platform", "offscreen", "--en-bandeja"} << false << true;
}

// What each option asks of the program.
void TstLineaOrdenes::peticion()
{
    QFETCH(QStringList, argumentos);
    QFETCH(bool, carpetaUsuario);
    QFETCH(bool, enBandeja);
    // leer takes an argv-style list whose first item is the program name, hence "pulsara" in
    // front.
    const ordenes::Peticion p = ordenes::leer(QStringList{QStringLiteral("pulsara")} + argumentos);
    // None of these lists end the program or carry an error.
    QVERIFY(!p.terminar);
    QCOMPARE(p.error, QString());
    QCOMPARE(p.carpetaUsuario, carpetaUsuario);
    QCOMPARE(p.enBandeja, enBandeja);
}

// With the option, the program makes the user's data folder and keeps its files there.
void TstLineaOrdenes::carpetaUsuario()
{
    QTemporaryDir casa;
    const QString datos = casa.filePath(QStringLiteral("datos"));
    QProcessEnvironment entorno = sinPantalla();
    // Offscreen lets the child actually start its window without a display, unlike the rows in
    // ordenes.
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    entorno.insert(QStringLiteral("XDG_DATA_HOME"), datos);
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.setWorkingDirectory(casa.path());
    p.start(QStringLiteral(PULSARA_EXECUTABLE), {QStringLiteral("--carpeta-usuario")});
    QVERIFY(p.waitForStarted());
    // Polls for up to 20 s until XDG_DATA_HOME/pulsara exists as a folder.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(datos + QStringLiteral("/pulsara")).isDir(), 20000);
    // Running: the window is up and waits.
    QVERIFY(!p.waitForFinished(300));
    // The running program does not exit on its own, so it is killed once the folder is seen.
    p.kill();
    QVERIFY(p.waitForFinished());
    // Only the data folder may appear; nothing is written directly into the working directory.
    QCOMPARE(QDir(casa.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("datos")});
}

// A data folder that cannot be made is a one-line error, and the file in its way stays.
void TstLineaOrdenes::carpetaUsuarioImposible()
{
    QTemporaryDir casa;
    const QString datos = casa.filePath(QStringLiteral("datos"));
    // A plain file sits where the data folder should be made.
    test::writeFile(datos + QStringLiteral("/pulsara"), "no soy una carpeta");
    QProcessEnvironment entorno = sinPantalla();
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    entorno.insert(QStringLiteral("XDG_DATA_HOME"), datos);
    QProcess p;
    p.setProcessEnvironment(entorno);
    p.start(QStringLiteral(PULSARA_EXECUTABLE), {QStringLiteral("--carpeta-usuario")});
    QVERIFY(p.waitForFinished(30000));
    // Exit code 1, one error line naming the blocked path, and the file's bytes unchanged.
    QCOMPARE(p.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(error.contains(datos + QStringLiteral("/pulsara")), qPrintable(error));
    QCOMPARE(error.count(QLatin1Char('\n')), 1);
    QCOMPARE(test::readFile(datos + QStringLiteral("/pulsara")), QByteArray("no soy una carpeta"));
}

void TstLineaOrdenes::hayPantalla_data()
{
    QTest::addColumn<QString>("pedida");
    QTest::addColumn<QString>("qpa");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("hay");
    // pedida is the value given with -platform, qpa the QT_QPA_PLATFORM variable; hay is whether a
    // usable display is expected.
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "" << false;
    QTest::newRow("X display") << ""
                               << ""
                               << ":0"
                               << "" << true;
    QTest::newRow("Wayland display") << ""
                                     << ""
                                     << ""
                                     << "wayland-0" << true;
    QTest::newRow("offscreen") << ""
                               << "offscreen"
                               << ""
                               << "" << true;
    // The platform asked for decides which variable matters: xcb needs DISPLAY, so WAYLAND_DISPLAY
    // alone does not help.
    QTest::newRow("xcb without X") << ""
                                   << "xcb"
                                   << ""
                                   << "wayland-0" << false;
    QTest::newRow("wayland without Wayland") << ""
                                             << "wayland"
                                             << ":0"
                                             << "" << false;
    // A semicolon list is accepted when any listed platform has its display: here "wayland" lacks
    // one but "xcb" has DISPLAY ":0".
    QTest::newRow("list, second one there") << ""
                                            << "wayland;xcb"
                                            << ":0"
                                            << "" << true;
    // Options after the colon do not stop "xcb" from being recognised.
    QTest::newRow("xcb with options") << ""
                                      << "xcb:nomitshm"
                                      << ":1"
                                      << "" << true;
    // The -platform value takes precedence over the variable: offscreen needs nothing, so the
    // missing display does not matter.
    QTest::newRow("-platform wins") << "offscreen"
                                    << "xcb"
                                    << ""
                                    << "" << true;
    // Here -platform xcb overrides offscreen, and with no DISPLAY there is no display.
    QTest::newRow("-platform xcb, no X") << "xcb"
                                         << "offscreen"
                                         << ""
                                         << "" << false;
}

void TstLineaOrdenes::hayPantalla()
{
    QFETCH(QString, pedida);
    QFETCH(QString, qpa);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(bool, hay);
    // An empty environment, not the system one, so only the row's variables are seen.
    QProcessEnvironment entorno;
    if (!qpa.isEmpty())
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), qpa);
    if (!display.isEmpty())
        entorno.insert(QStringLiteral("DISPLAY"), display);
    if (!wayland.isEmpty())
        entorno.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
    // The environment is passed in rather than read from the process, which is what lets these
    // rows run without starting the program.
    QCOMPARE(ordenes::hayPantalla(pedida, entorno), hay);
}

// A core application without a GUI, so the test runner itself needs no display.
QTEST_GUILESS_MAIN(TstLineaOrdenes)
#include "tst_lineaordenes.moc"
