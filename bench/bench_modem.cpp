// The memory the dialog "Módem..." takes to show the list, with short names and with names of
// ten megabytes (manufacturer, model, operator and identifier), against ModemManager stood up
// by python-dbusmock on a private bus (Debian's python3-dbusmock). Each size runs in a fresh
// process, which reads the list once beforehand (the bus message itself, up to 40 MB, is not
// what is measured) and then prints how far its resident memory grew from before the dialog
// opened to once the list is shown, and how far the peak rose meanwhile. What the long names
// cost is the difference between the two rows. Run on demand:
//   cmake --build build --target bench_modem && ./build/bench/bench_modem
#include "ModemSimulado.h"
#include "modem/ClienteModem.h"
#include "modem/TVModem.h"
#include "security/Contrasenas.h"
#include "telefono/ClienteTelefono.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace pulsara;

namespace
{

// A line of /proc/self/status, in kilobytes: VmRSS, VmHWM.
qint64 memoria(const char *clave)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linea : f.readAll().split('\n'))
        if (linea.startsWith(clave))
            return linea.mid(qstrlen(clave) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Shows the dialog once the list of a modem with names of `largo` characters is read.
int unaVista(qint64 largo)
{
    test::BusPrivado bus;
    const QJsonObject nombre{{"repetido", "n"}, {"veces", largo}};
    QJsonObject modem = test::modem("", "", "", 80);
    modem["propiedades"] = QJsonObject{{"Manufacturer", QJsonArray{"s", nombre}},
                                       {"Model", QJsonArray{"s", nombre}},
                                       {"OperatorName", QJsonArray{"s", nombre}},
                                       {"DeviceIdentifier", QJsonArray{"s", nombre}}};
    test::ModemManagerSimulado mm({modem});
    if (!bus.ok() || !mm.listo())
        return 1;
    ClienteModem cliente;
    ClienteTelefono telefonos;
    Contrasenas contrasenas;
    QTemporaryDir carpeta;
    // The modem chosen, so the dialog opens on its list.
    QFile ini(carpeta.filePath(QStringLiteral("modem.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[modem]\nusar=true\n") < 0)
        return 1;
    ini.close();
    // The client and the window system reached once before, so only the list counts.
    cliente.modems();
    const qint64 antes = memoria("VmRSS:");
    const qint64 picoAntes = memoria("VmHWM:");
    TVModem dialogo(carpeta.path(), 0xC0DCC0, cliente, telefonos, contrasenas);
    QEventLoop bucle;
    QObject::connect(&dialogo, &TVModem::listaLeida, &bucle, &QEventLoop::quit);
    QTimer::singleShot(120000, &bucle, &QEventLoop::quit);
    dialogo.show();
    bucle.exec();
    QApplication::processEvents();
    std::printf("%lld %lld %lld\n", memoria("VmRSS:") - antes, memoria("VmHWM:") - picoAntes,
                memoria("VmHWM:"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 2)
        return unaVista(QByteArray(argv[1]).toLongLong());

    std::printf("%-14s %14s %14s\n", "name length", "grown (KiB)", "peak up (KiB)");
    qint64 crecido[2] = {0, 0};
    int n = 0;
    for (const qint64 largo : {qint64(20), qint64(10) * 1024 * 1024}) {
        QProcess vista;
        vista.start(QCoreApplication::applicationFilePath(), {QString::number(largo)});
        vista.waitForFinished(300000);
        const QList<QByteArray> cifras = vista.readAllStandardOutput().trimmed().split(' ');
        std::printf("%-14lld %14s %14s\n", largo, cifras.value(0).constData(),
                    cifras.value(1).constData());
        crecido[n++] = cifras.value(0).toLongLong();
    }
    std::printf("the long names cost %lld KiB more (the bound is 5120)\n", crecido[1] - crecido[0]);
    return 0;
}
