/*
 * Checks the desktop autostart entry against real desktop tools, with the test's own temporary
 * folder standing in as HOME. initTestCase must run first: it points HOME there and clears the XDG
 * variables, and each later slot that sets XDG_CONFIG_HOME unsets it before it ends. Entries built
 * by autoinicio::componer go through desktop-file-validate and then through a Python helper that
 * reads them as a desktop would. The arguments and folder it prints are compared with what was
 * asked for, then parsed again by the program's own command line. The last two slots cover
 * activating and deactivating in place, and the errors when a file or folder is in the way.
 */
#include "CoreTestSupport.h"

#include "core/LineaOrdenes.h"
#include "programados/Autoinicio.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace pulsara;

namespace
{

// What a desktop makes of the entry: the command's arguments and the folder it starts in.
struct Lanzamiento {
    // In the order the helper printed them, the program first.
    QStringList argumentos;
    // Stays empty when the helper prints nothing after the "--" line.
    QString carpeta;
};

// Runs leer_desktop.py under python3 on the file and reads its standard output: one hex-encoded
// UTF-8 value per line, the arguments before a "--" line and the folder after it.
Lanzamiento comoLoLeeElEscritorio(const QString &fichero)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(PULSARA_AUTOINICIO_TEST_DIR "/leer_desktop.py"), fichero});
    // A timeout after 30 s or a nonzero exit only logs standard error; whatever was printed is
    // still parsed, so the comparisons that follow fail instead of the test stopping here.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qWarning("%s", p.readAllStandardError().constData());
    Lanzamiento l;
    bool argumentos = true;
    for (const QByteArray &linea : p.readAllStandardOutput().split('\n')) {
        if (linea == "--") {
            argumentos = false;
            continue;
        }
        // The final newline leaves an empty piece after split, which is skipped.
        if (linea.isEmpty())
            continue;
        // Hex keeps newlines, tabs and every other character inside a value from breaking the
        // one-value-per-line format.
        const QString valor = QString::fromUtf8(QByteArray::fromHex(linea));
        if (argumentos)
            l.argumentos << valor;
        else
            l.carpeta = valor;
    }
    return l;
}

// desktop-file-validate's complaints; empty for a sound entry.
QString validar(const QString &fichero)
{
    QProcess p;
    // Merged so that warnings printed on either stream end up in the result.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("desktop-file-validate"), {fichero});
    if (!p.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString salida = QString::fromUtf8(p.readAll());
    // A failure with no output still returns a non-empty string, so the caller's comparison with
    // an empty string fails.
    if (p.exitCode() != 0 && salida.isEmpty())
        return QStringLiteral("exit status %1").arg(p.exitCode());
    // Any output at all counts as a complaint, even when the exit status is 0.
    return salida;
}

} // namespace

// The desktop's autostart entry: where it lies, what it starts, and that a desktop reads
// back exactly the program and the folder, whatever characters their paths hold.
class TstAutoinicio : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void carpetaDeConfiguracion();
    void entrada_data();
    void entrada();
    void activarYDesactivar();
    void noSePuedeActivar();

private:
    // Lives as long as the test object and serves as HOME for every slot.
    QTemporaryDir m_casa;
};

void TstAutoinicio::initTestCase()
{
    // The user's folders are the test's own.
    qputenv("HOME", QFile::encodeName(m_casa.path()));
    // Cleared so that carpeta() falls back to HOME/.config.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
}

void TstAutoinicio::carpetaDeConfiguracion()
{
    QCOMPARE(autoinicio::carpeta(), m_casa.filePath(QStringLiteral(".config/autostart")));
    const QString otra = m_casa.filePath(QStringLiteral("config propia"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(otra));
    QCOMPARE(autoinicio::carpeta(), otra + QStringLiteral("/autostart"));
    // A relative one is ignored, as the desktop ignores it.
    qputenv("XDG_CONFIG_HOME", "relativa");
    QCOMPARE(autoinicio::carpeta(), m_casa.filePath(QStringLiteral(".config/autostart")));
    // Unset so that later slots start from the default again.
    qunsetenv("XDG_CONFIG_HOME");
}

void TstAutoinicio::entrada_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("datos"); // empty: the user's data folder
    QTest::newRow("instalado, carpeta del usuario")
        << QStringLiteral("/usr/bin/pulsara") << QString();
    QTest::newRow("instalado, otra carpeta")
        << QStringLiteral("/usr/bin/pulsara") << QStringLiteral("/home/ana/sms");
    QTest::newRow("espacios y acentos") << QStringLiteral("/opt/Mis programas/pulsara")
                                        << QStringLiteral("/home/ana/Mensajes de año");
    // Quotes, backslash, dollar, backquote and the other characters a shell or the Exec key treats
    // specially.
    QTest::newRow("los caracteres que la orden reserva")
        << QStringLiteral("/opt/a\"b'c`d$e\\f<g>h|i&j;k*l?m#n(o)p~q/pulsara")
        << QStringLiteral("/home/ana/\\ $HOME `x` \"y\"");
    // Percent signs and field codes such as %f and %u, which must come back as literal text and
    // not be expanded.
    QTest::newRow("tanto por ciento y códigos de campo")
        << QStringLiteral("/opt/100% %f %u/pulsara") << QStringLiteral("/datos/%f");
    // A leading space, a newline and a tab; the data value also holds a group header, which must
    // not start a new group in the entry.
    QTest::newRow("salto de línea, tabulador, espacio al principio")
        << QStringLiteral(" /opt/a\nb\tc/pulsara") << QStringLiteral("/datos \t\n[Desktop Entry]");
    QTest::newRow("igual y corchetes")
        << QStringLiteral("/opt/x=y/[z]/pulsara") << QStringLiteral("/datos/Exec=rm");
}

void TstAutoinicio::entrada()
{
    QFETCH(QString, programa);
    QFETCH(QString, datos);
    // The empty column stands for the user's folder: the entry then carries --carpeta-usuario and
    // no folder of its own.
    const bool deUsuario = datos.isEmpty();
    if (deUsuario)
        datos = ordenes::carpetaUsuario();
    QTemporaryDir dir;
    // Written into a fresh temporary folder, not into the autostart folder under HOME.
    const QString fichero = dir.filePath(autoinicio::kFichero);
    test::writeFile(fichero, autoinicio::componer(programa, datos));
    QCOMPARE(validar(fichero), QString());
    const Lanzamiento l = comoLoLeeElEscritorio(fichero);
    // For the first row this gives {"/usr/bin/pulsara", "--carpeta-usuario", "--en-bandeja"}; rows
    // with a folder drop the middle option.
    QStringList esperados{programa};
    if (deUsuario)
        esperados << QStringLiteral("--carpeta-usuario");
    esperados << QStringLiteral("--en-bandeja");
    QCOMPARE(l.argumentos, esperados);
    // The folder read back must equal the cleaned path, so componer may normalise it; it must be
    // empty in the user-folder case.
    QCOMPARE(l.carpeta, deUsuario ? QString() : QDir::cleanPath(datos));
    // The option that starts it hidden is one the command line knows.
    QVERIFY(!ordenes::leer(l.argumentos).terminar);
    QVERIFY(ordenes::leer(l.argumentos).enBandeja);
}

void TstAutoinicio::activarYDesactivar()
{
    const QString config = m_casa.filePath(QStringLiteral("xdg"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const QString fichero = config + QStringLiteral("/autostart/pulsara.desktop");
    // Off until asked for: nothing there, and clearing it writes nothing.
    QVERIFY(!autoinicio::activo());
    autoinicio::desactivar();
    // Deactivating an entry that is not there must not create the configuration folder either.
    QVERIFY(!QFileInfo::exists(config));

    autoinicio::activar(QStringLiteral("/usr/bin/pulsara"), QStringLiteral("/home/ana/sms"));
    QVERIFY(autoinicio::activo());
    QVERIFY(QFileInfo::exists(fichero));
    QCOMPARE(validar(fichero), QString());
    // A folder was given, so no --carpeta-usuario appears.
    QCOMPARE(comoLoLeeElEscritorio(fichero).argumentos,
             (QStringList{"/usr/bin/pulsara", "--en-bandeja"}));
    // Again: the same entry, whole.
    autoinicio::activar(QStringLiteral("/usr/bin/pulsara"), QStringLiteral("/home/ana/sms"));
    // Hidden is included so that any leftover temporary or dot file beside the entry would show up
    // and fail the comparison.
    QCOMPARE(QDir(config + QStringLiteral("/autostart")).entryList(QDir::Files | QDir::Hidden),
             QStringList{autoinicio::kFichero});

    autoinicio::desactivar();
    QVERIFY(!autoinicio::activo());
    QVERIFY(!QFileInfo::exists(fichero));
    qunsetenv("XDG_CONFIG_HOME");
}

void TstAutoinicio::noSePuedeActivar()
{
    // The three-argument activar takes the autostart folder explicitly; here that path is a
    // regular file.
    QTemporaryDir dir;
    // A file where the autostart folder should be.
    const QString estorbo = dir.filePath(QStringLiteral("autostart"));
    test::writeFile(estorbo, "no soy una carpeta");
    const QString error = test::errorOf(
        [&] { autoinicio::activar(QStringLiteral("/usr/bin/pulsara"), dir.path(), estorbo); });
    QVERIFY2(error.startsWith(
                 QStringLiteral("No se ha podido activar el inicio automático de Pulsara: ")),
             qPrintable(error));
    // The failed call leaves the entry inactive and the file that was in the way byte for byte as
    // it was.
    QVERIFY(!autoinicio::activo(estorbo));
    QCOMPARE(test::readFile(estorbo), QByteArray("no soy una carpeta"));
    // A folder where the entry should be cannot be removed as an entry.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("otra/pulsara.desktop"))));
    QVERIFY(test::errorOf([&] {
                autoinicio::desactivar(dir.filePath(QStringLiteral("otra")));
            }).startsWith(QStringLiteral("No se ha podido desactivar")));
}

// QCoreApplication only; nothing here needs widgets.
QTEST_GUILESS_MAIN(TstAutoinicio)
#include "tst_autoinicio.moc"
