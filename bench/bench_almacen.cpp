// The store, "almacen.txt", in fresh processes paired run by run with their references:
//  - opening it as the stored-messages window does (the first message), and reading every
//    message, against dd reading the same file;
//  - writing it back after a deletion, and after a change of the last text, against dd
//    writing the same bytes with fsync;
// on a store as the program writes it and on one with an earlier version's leftovers after
// each record's texts. Then a batch from the main window to a loopback SMTP server
// (aiosmtpd) beside curl submitting the same messages over one connection: 1,000 messages
// with the pauses at zero, and a few with the pauses the program makes (500 ms after
// connecting, 1 s per message, 3 s after the batch), whose reference is curl's time plus
// those pauses. Run on demand:
//   cmake --build build --target bench_almacen && ./build/bench/bench_almacen [--runs N]
//       [--records N] [--batch-runs N]
// With a first argument it does one of its steps in this fresh process and prints
// milliseconds:
//   bench_almacen open FILE | read FILE | save FILE borrar|cambiar
//   bench_almacen batch N PORT FOLDER PAUSES(0|1)
#include "LoopbackServers.h"

#include "Pares.h"
#include "app/Programa.h"
#include "platform/Timing.h"
#include "store/Almacen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <sys/stat.h>

using namespace pulsara;

namespace
{

const QString kRemitente = QStringLiteral("jose@example.org");

TMensaje mensajeDePrueba(int i)
{
    TMensaje m;
    m.setDestinatario(QStringLiteral("d%1@example.org").arg(i));
    m.setMensaje(QStringLiteral("Mensaje %1 ").arg(i) + QString(140, QLatin1Char('x')));
    return m;
}

// The store of n messages; with leftovers, each record's unused bytes hold the letters an
// earlier version left there.
QByteArray almacenDe(int n, bool conRelleno)
{
    QByteArray datos;
    datos.reserve(qsizetype(n) * almacen::kTamRegistro);
    for (int i = 0; i < n; ++i) {
        QByteArray r = almacen::codificar(mensajeDePrueba(i));
        if (conRelleno) {
            for (int k = 1 + uchar(r[0]); k < 51; ++k)
                r[k] = char('a' + (i + k) % 26);
            for (int k = 52 + uchar(r[51]); k < almacen::kTamRegistro; ++k)
                r[k] = char('A' + (i + k) % 26);
        }
        datos += r;
    }
    return datos;
}

void escribirFichero(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
        qFatal("cannot write %s", qPrintable(ruta));
}

int unPaso(int argc, char **argv)
{
    const QString que = QString::fromLocal8Bit(argv[1]);
    if (que == QLatin1String("batch") && argc >= 6) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        QStandardPaths::setTestModeEnabled(true);
        Programa::prepararAplicacion();
        const int n = atoi(argv[2]);
        const quint16 puerto = quint16(atoi(argv[3]));
        const QString carpeta = QString::fromLocal8Bit(argv[4]);
        escribirFichero(carpeta + QStringLiteral("/almacen.txt"), almacenDe(n, false));
        OpcionesEnvio opciones;
        opciones.tiempos = timing::Scale(atoi(argv[5]) ? 1.0 : 0.0);
        opciones.puertoCorreo = puerto;
        Programa programa(carpeta, opciones);
        TVPrincipal &w = programa.principal;
        programa.modulos.Timer.stop();
        Estado &e = w.estado();
        e.servidor = QStringLiteral("127.0.0.1");
        e.usuario = QStringLiteral("pulsara");
        e.nombre_remitente = QStringLiteral("José");
        e.correo_remitente = kRemitente;
        QElapsedTimer t;
        t.start();
        w.Boton3Click();
        const double ms = t.nsecsElapsed() / 1e6;
        if (QFile::exists(w.rutaDe(almacen::kFichero)))
            qFatal("the batch left messages in the store");
        std::printf("%.3f\n", ms);
        return 0;
    }
    if (argc < 3)
        return 2;
    const QString fichero = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer t;
    t.start();
    almacen::Edicion e(fichero);
    if (que == QLatin1String("open")) {
        e.mensaje(1);
    } else if (que == QLatin1String("read")) {
        for (int n = 1; n <= e.cuenta(); ++n)
            e.mensaje(n);
    } else if (que == QLatin1String("save") && argc >= 4) {
        if (QByteArray(argv[3]) == "borrar")
            e.borrar(1);
        else
            e.cambiarTexto(e.cuenta(), QStringLiteral("cambiado"));
        e.escribir();
    } else {
        return 2;
    }
    std::printf("%.3f %d\n", t.nsecsElapsed() / 1e6, e.cuenta());
    return 0;
}

// curl submitting messages over one connection: one invocation, one transfer per message,
// the connection kept between them.
QString configuracionCurl(const QString &carpeta, int n, quint16 puerto)
{
    QByteArray config;
    for (int i = 0; i < n; ++i) {
        const TMensaje m = mensajeDePrueba(i);
        const QString fichero = carpeta + QStringLiteral("/curl%1.txt").arg(i);
        escribirFichero(fichero, "From: =?ISO-8859-1?Q?Jos=E9?= <" + kRemitente.toLatin1() +
                                     ">\r\nTo: " + m.destinatario.toLatin1() +
                                     "\r\nSubject: \r\nMIME-Version: 1.0\r\n"
                                     "Content-Type: text/plain; charset=ISO-8859-1\r\n\r\n" +
                                     m.mensaje.toLatin1() + "\r\n");
        if (i > 0)
            config += "next\n";
        config += "url = \"smtp://127.0.0.1:" + QByteArray::number(puerto) + "\"\n";
        config += "mail-from = \"" + kRemitente.toLatin1() + "\"\n";
        config += "mail-rcpt = \"" + m.destinatario.toLatin1() + "\"\n";
        config += "upload-file = \"" + fichero.toLatin1() + "\"\n";
        config += "silent\n";
    }
    const QString ruta = carpeta + QStringLiteral("/curl.conf");
    escribirFichero(ruta, config);
    return ruta;
}

std::string s(const QString &q)
{
    return q.toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && argv[1][0] != '-')
        return unPaso(argc, argv);
    int runs = 7, registros = 100000, runsLote = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string o = argv[i];
        if (o == "--runs")
            runs = atoi(argv[i + 1]);
        else if (o == "--records")
            registros = atoi(argv[i + 1]);
        else if (o == "--batch-runs")
            runsLote = atoi(argv[i + 1]);
    }
    QCoreApplication app(argc, argv);
    const std::string yo = s(QCoreApplication::applicationFilePath());
    QTemporaryDir dir;
    const QString propio = dir.filePath(QStringLiteral("propio.txt"));
    const QString antiguo = dir.filePath(QStringLiteral("antiguo.txt"));
    const QString copia = dir.filePath(QStringLiteral("copia.txt"));
    escribirFichero(propio, almacenDe(registros, false));
    escribirFichero(antiguo, almacenDe(registros, true));

    pares::Cifras c;
    const auto interno = [&](const std::vector<std::string> &args) {
        std::string salida;
        pares::proceso(yo, args, &salida);
        return std::atof(salida.c_str());
    };
    for (int r = 0; r < runs; ++r) {
        for (const auto &[nombre, fichero] :
             {std::pair{"own", propio}, std::pair{"old", antiguo}}) {
            const std::string k = nombre;
            const std::string f = s(fichero);
            // Each step and its reference, the one going first in turn.
            const std::vector<std::function<void()>> pasos = {
                [&] {
                    c.poner(k + " open", interno({"open", f}));
                },
                [&] {
                    c.poner(k + " read", interno({"read", f}));
                },
                [&] {
                    c.poner(k + " dd read",
                            pares::proceso("dd", {"if=" + f, "of=/dev/null", "bs=1M"}));
                },
                [&] {
                    for (const char *cambio : {"borrar", "cambiar"}) {
                        QFile::remove(copia);
                        QFile::copy(fichero, copia);
                        sync();
                        c.poner(k + " save " + cambio, interno({"save", s(copia), cambio}));
                    }
                },
                [&] {
                    QFile::remove(copia);
                    sync();
                    c.poner(k + " dd write", pares::proceso("dd", {"if=" + f, "of=" + s(copia),
                                                                   "bs=1M", "conv=fsync"}));
                },
            };
            for (size_t i = 0; i < pasos.size(); ++i)
                pasos[(i + size_t(r)) % pasos.size()]();
        }
        std::fprintf(stderr, "store run %d of %d\n", r + 1, runs);
    }

    // The batch: each run a fresh server, the program and curl in turn.
    const int pocos = 3;
    const double pausas = 500 + pocos * 1000 + 3000;
    for (int r = 0; r < runsLote; ++r) {
        for (const bool conPausas : {false, true}) {
            const int n = conPausas ? pocos : 1000;
            const std::string k = conPausas ? "paused" : "batch";
            test::SmtpTestServer servidor;
            if (!servidor.start())
                qFatal("server: %s", qPrintable(servidor.errorText()));
            QTemporaryDir carpeta;
            const QString conf = configuracionCurl(carpeta.path(), n, servidor.port());
            const auto programa = [&] {
                c.poner(k, interno({"batch", std::to_string(n), std::to_string(servidor.port()),
                                    s(carpeta.path()), conPausas ? "1" : "0"}));
            };
            const auto curl = [&] {
                c.poner(k + " curl",
                        pares::proceso("curl", {"-K", s(conf)}) + (conPausas ? pausas : 0));
            };
            if (r % 2) {
                curl();
                programa();
            } else {
                programa();
                curl();
            }
            if (int(servidor.messages().size()) != 2 * n)
                qFatal("the server took %d of %d messages", int(servidor.messages().size()), 2 * n);
        }
        std::fprintf(stderr, "batch run %d of %d\n", r + 1, runsLote);
    }

    std::printf("the store: %d records (%.1f MB), fresh processes\n", registros,
                registros * 212 / 1e6);
    pares::cabecera(runs);
    for (const char *k : {"own", "old"}) {
        const std::string f = k;
        const std::string fmt = f == "own" ? " (own)" : " (leftovers)";
        c.fila(("open, first message" + fmt).c_str(), f + " open", f + " dd read", "dd read", "ms");
        c.fila(("read every message" + fmt).c_str(), f + " read", f + " dd read", "dd read", "ms");
        c.fila(("save after a deletion" + fmt).c_str(), f + " save borrar", f + " dd write",
               "dd wr+fsync", "ms");
        c.fila(("save after a changed last text" + fmt).c_str(), f + " save cambiar",
               f + " dd write", "dd wr+fsync", "ms");
    }
    std::printf("\nbatch over one connection, %d paired runs, fresh server each\n", runsLote);
    c.fila("1,000 messages, pauses at zero", "batch", "batch curl", "curl", "ms");
    c.fila("3 messages, the program's pauses", "paused", "paused curl", "curl+pauses", "ms");
    return 0;
}
