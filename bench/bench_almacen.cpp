// The store: loading and writing back "almacen.txt" against the number of records, and one
// batch of 1,000 stored messages over one connection to a loopback SMTP server (aiosmtpd),
// with the waits set to zero, beside curl submitting the same 1,000 messages to the same
// server over one connection. The write-back includes flushing the file to disk. Run on
// demand:
//   cmake --build build --target bench_almacen && ./build/bench/bench_almacen
#include "LoopbackServers.h"

#include "Medir.h"
#include "app/Programa.h"
#include "platform/Timing.h"
#include "store/Almacen.h"
#include "store/EnvioAlmacenados.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace pulsara;

namespace
{

constexpr int kLote = 1000;
const QString kRemitente = QStringLiteral("jose@example.org");

TMensaje mensajeDePrueba(int i, char relleno = 'x')
{
    TMensaje m;
    m.setDestinatario(QStringLiteral("d%1@example.org").arg(i));
    m.setMensaje(QStringLiteral("Mensaje %1 ").arg(i) + QString(140, QLatin1Char(relleno)));
    return m;
}

std::vector<TMensaje> lista(int n, char relleno)
{
    std::vector<TMensaje> l;
    l.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        l.push_back(mensajeDePrueba(i, relleno));
    return l;
}

void escribirFichero(const QString &ruta, const QByteArray &datos)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
        qFatal("cannot write %s", qPrintable(ruta));
}

QByteArray almacenDe(const std::vector<TMensaje> &l)
{
    QByteArray datos;
    for (const TMensaje &m : l)
        datos += almacen::codificar(m);
    return datos;
}

void cargaYEscritura(const QString &ruta)
{
    std::printf("%8s %9s %9s %9s %9s\n", "records", "load", "write", "load/1k", "write/1k");
    std::printf("%8s %9s %9s %9s %9s\n", "", "ms", "ms", "ms", "ms");
    for (const int n : {1000, 10000, 100000}) {
        const std::vector<TMensaje> antes = lista(n, 'x');
        const std::vector<TMensaje> despues = lista(n, 'y');
        const QByteArray bytesAntes = almacenDe(antes);
        escribirFichero(ruta, bytesAntes);
        std::vector<TMensaje> cargada;
        const double cargar =
            medir([&] { cargada.clear(); }, [&] { almacen::cargar(ruta, cargada); });
        if (cargada.size() != size_t(n))
            qFatal("loaded %zu of %d records", cargada.size(), n);
        // Each write-back replaces a store of the same size with other texts.
        const double escribir = medir([&] { escribirFichero(ruta, bytesAntes); },
                                      [&] { almacen::escribir(ruta, despues); });
        std::printf("%8d %9.2f %9.2f %9.3f %9.3f\n", n, cargar, escribir, cargar * 1000 / n,
                    escribir * 1000 / n);
    }
}

// The whole batch from the main window's command: connect, every message, the log, the
// status texts, the end of the batch.
double loteDesdeLaVentana(const QString &carpeta, quint16 puerto)
{
    OpcionesEnvio opciones;
    opciones.puertoCorreo = puerto;
    Programa programa(carpeta, opciones);
    TVPrincipal &w = programa.principal;
    programa.modulos.Timer.stop();
    Estado &e = w.estado();
    e.servidor = QStringLiteral("127.0.0.1");
    e.usuario = QStringLiteral("pulsara");
    e.nombre_remitente = QStringLiteral("José");
    e.correo_remitente = kRemitente;
    escribirFichero(w.rutaDe(almacen::kFichero), almacenDe(lista(kLote, 'x')));
    QFile::remove(w.rutaDe(QStringLiteral("mensajes.log")));
    QElapsedTimer t;
    t.start();
    w.Boton3Click();
    const double ms = t.nsecsElapsed() / 1e6;
    if (QFile::exists(w.rutaDe(almacen::kFichero)))
        qFatal("the batch left messages in the store");
    return ms;
}

// The same loop without any window: the store, the mail client, the log.
double loteSinVentana(const QString &carpeta, quint16 puerto)
{
    const QString ruta = carpeta + QStringLiteral("/almacen.txt");
    escribirFichero(ruta, almacenDe(lista(kLote, 'x')));
    SmtpClient smtp;
    PostMessage correo;
    QElapsedTimer t;
    t.start();
    smtp.connectToHost(QStringLiteral("127.0.0.1"), puerto, QStringLiteral("pulsara"));
    EnvioAlmacenados envio(ruta, carpeta + QStringLiteral("/temporal.txt"));
    EnvioAlmacenados::Pasos pasos;
    pasos.conectado = [&] { return smtp.isConnected(); };
    pasos.enviar = [&](const TMensaje &m) {
        correo.clearLists();
        correo.fromAddress = kRemitente;
        correo.fromName = QStringLiteral("José");
        correo.toAddress = QStringList{m.destinatario};
        correo.body = QStringList{m.mensaje};
        smtp.send(correo);
        return true;
    };
    pasos.registrar = [](const TMensaje &) {};
    pasos.esperar = [](int ms) { timing::pause(ms); };
    pasos.progreso = [](int, int) {};
    pasos.saliendo = [] { return false; };
    pasos.cortar = [&] { smtp.disconnectFromHost(); };
    const bool todo = envio.enviar(pasos);
    smtp.disconnectFromHost();
    envio.terminar(todo);
    return t.nsecsElapsed() / 1e6;
}

// curl submitting the same messages over one connection: one invocation, one transfer per
// message, the connection kept between them.
double loteConCurl(const QString &carpeta, quint16 puerto)
{
    QByteArray config;
    for (int i = 0; i < kLote; ++i) {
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
    const QString ficheroConfig = carpeta + QStringLiteral("/curl.conf");
    escribirFichero(ficheroConfig, config);
    QProcess curl;
    QElapsedTimer t;
    t.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-K"), ficheroConfig});
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0)
        qFatal("curl failed: %s", curl.readAllStandardError().constData());
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    Programa::prepararAplicacion();

    QTemporaryDir dir;
    cargaYEscritura(dir.filePath(almacen::kFichero));

    // The waits of the batch set to zero.
    timing::setScale(0.0);
    std::printf("\nbatch of %d messages over one connection (best of 3, fresh server each)\n",
                kLote);
    std::printf("%-28s %9s %9s %9s\n", "", "ms", "msg/s", "sessions");
    const std::pair<const char *, std::function<double(const QString &, quint16)>> formas[] = {
        {"pulsara, main window", loteDesdeLaVentana},
        {"pulsara, batch loop only", loteSinVentana},
        {"curl (one invocation)", loteConCurl},
    };
    double ventana = 0;
    double curl = 0;
    for (const auto &[nombre, forma] : formas) {
        double mejor = 1e300;
        int sesiones = 0;
        int mensajes = 0;
        for (int i = 0; i < 3; ++i) {
            test::SmtpTestServer servidor;
            if (!servidor.start())
                qFatal("server: %s", qPrintable(servidor.errorText()));
            QTemporaryDir carpeta;
            mejor = std::min(mejor, forma(carpeta.path(), servidor.port()));
            sesiones = servidor.sessionCount();
            mensajes = int(servidor.messages().size());
        }
        if (mensajes != kLote)
            qFatal("%s: the server took %d of %d messages", nombre, mensajes, kLote);
        std::printf("%-28s %9.1f %9.0f %9d\n", nombre, mejor, kLote * 1000 / mejor, sesiones);
        if (nombre == formas[0].first)
            ventana = mejor;
        if (nombre == formas[2].first)
            curl = mejor;
    }
    std::printf("ratio pulsara (main window) / curl: %.2f\n", ventana / curl);
    return 0;
}
