/*
 * Checks network::load, which opens a library by path and returns its function table, or nullptr
 * with an error text naming the reason. It also checks network::module, which the program itself
 * uses. Rows cover the built module, a missing file, a text file named like a library, a library
 * without the expected entry, and a module of another version.
 */
#include "platform/NetworkModule.h"

#include "CoreTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace pulsara;

// Opening the network library: the real one is taken, anything else is refused with a
// reason and nothing of it is used.
class TstNetworkModule : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void foundBesideTheExecutable();
};

void TstNetworkModule::load_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("reason");

    QTest::newRow("the module") << QStringLiteral(PULSARA_NETWORK_MODULE) << true << QString();
    QTest::newRow("no such file") << QStringLiteral("%1/no-existe.so") << false
                                  << QStringLiteral("no-existe.so");
    QTest::newRow("not a library")
        << QStringLiteral("%1/texto.so") << false << QStringLiteral("texto.so");
    QTest::newRow("a library without the entry")
        << QStringLiteral("libz.so.1") << false
        << QStringLiteral("libz.so.1: no es una biblioteca de red de Pulsara");
    QTest::newRow("a module of another version")
        << QStringLiteral(PULSARA_OTHER_VERSION_MODULE) << false
        << QStringLiteral("es de otra versión de Pulsara");
}

void TstNetworkModule::load()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    test::writeFile(dir.filePath(QStringLiteral("texto.so")), "no soy una biblioteca\n");
    // Paths holding %1 are placed in the fresh temporary directory, where the text file was just
    // written; other paths reach the loader unchanged.
    path = path.contains(QLatin1String("%1")) ? path.arg(dir.path()) : path;

    QString error;
    const network::Module *table = network::load(QFile::encodeName(path).constData(), error);
    QCOMPARE(table != nullptr, taken);
    if (taken) {
        // A taken table must carry the interface version this test was built with and both entry
        // points, and leave the error empty.
        QCOMPARE(table->interfaceVersion, network::kInterfaceVersion);
        QVERIFY(table->newSmtpConnection && table->postForm);
        QVERIFY(error.isEmpty());
    } else {
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
}

// The program's own way: the same module, opened once.
void TstNetworkModule::foundBesideTheExecutable()
{
    QString error;
    const network::Module &module = network::module();
    // Loading the same path again must return the very table module() gave, and a second module()
    // call the same reference.
    QCOMPARE(&module, network::load(PULSARA_NETWORK_MODULE, error));
    QCOMPARE(&network::module(), &module);
}

QTEST_GUILESS_MAIN(TstNetworkModule)
#include "tst_networkmodule.moc"
