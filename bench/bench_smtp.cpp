// The mail dialogue, from the connection to the server's answer to the end of the data, side
// by side with curl submitting the same message to the same loopback aiosmtpd server. Each
// round runs the bare client, the client of the program's shown main window (whose handlers
// write the status texts, as in a real send) and curl; the figures are the medians of the
// rounds. curl's time is its own "time_total", which also holds its QUIT, so it is the
// stricter reference. The fixed pause after connecting is not part of it. Run on demand,
// under a real display for the window's painting:
//   cmake --build build --target bench_smtp
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/bench_smtp [rounds]
#include "app/Programa.h"
#include "platform/MailFormat.h"
#include "platform/SmtpClient.h"
#include "platform/Timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pulsara;

namespace
{

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

PostMessage message()
{
    PostMessage m;
    m.fromAddress = QStringLiteral("remitente@example.com");
    m.fromName = QStringLiteral("Remitente");
    m.toAddress = QStringList{QStringLiteral("600111222@example.com")};
    m.body = QStringList{QStringLiteral("Hola, esto es una prueba de velocidad.")};
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    Programa::prepararAplicacion();
    QTemporaryDir carpeta;
    Programa programa(carpeta.path());
    programa.mostrar();
    QApplication::processEvents();

    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(PULSARA_BENCH_DIR "/smtp_bench_server.py")});
    if (!server.waitForStarted() || !server.waitForReadyRead(10000)) {
        fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const quint16 port = quint16(server.readLine().trimmed().toUInt());

    // curl sends the same bytes the client would.
    QTemporaryDir dir;
    const QString mailPath = dir.filePath(QStringLiteral("mail.txt"));
    {
        const PostMessage m = message();
        QFile f(mailPath);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(mail::renderMessage(m, QDateTime::currentDateTime(),
                                    mail::newMessageId(m.fromAddress)));
    }
    const QString url = QStringLiteral("smtp://127.0.0.1:%1/bench").arg(port);

    // One dialogue of the given client: connect to the end of the data, and to QUIT's answer.
    // The window's send pauses after connecting, as the program does; the pause is not timed.
    const auto dialogue = [&](SmtpClient &smtp, bool pause, double &toData, double &toQuit) {
        QElapsedTimer t;
        t.start();
        smtp.connectToHost(QStringLiteral("127.0.0.1"), port, QStringLiteral("bench"));
        const double connected = t.nsecsElapsed() / 1e6;
        if (pause)
            timing::Scale().pause(timing::kPauseAfterConnectMs);
        t.start();
        smtp.send(message());
        toData = connected + t.nsecsElapsed() / 1e6;
        smtp.disconnectFromHost();
        toQuit = connected + t.nsecsElapsed() / 1e6;
    };

    std::vector<double> client, clientQuit, window, windowQuit, curl;
    for (int i = 0; i < pairs + 1; ++i) {
        double toData = 0, toQuit = 0, winData = 0, winQuit = 0;
        {
            SmtpClient smtp;
            dialogue(smtp, false, toData, toQuit);
        }
        dialogue(programa.modulos.SMTP, true, winData, winQuit);
        QApplication::processEvents();

        QProcess c;
        c.start(QStringLiteral("curl"),
                {QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                 QStringLiteral("-w"), QStringLiteral("%{time_total}"), url,
                 QStringLiteral("--mail-from"), QStringLiteral("remitente@example.com"),
                 QStringLiteral("--mail-rcpt"), QStringLiteral("600111222@example.com"),
                 QStringLiteral("--upload-file"), mailPath});
        if (!c.waitForFinished(10000) || c.exitCode() != 0) {
            fprintf(stderr, "curl failed: %s\n", c.readAllStandardError().constData());
            return 1;
        }
        const double curlMs = c.readAllStandardOutput().trimmed().toDouble() * 1000;
        if (i == 0)
            continue; // the first pair warms both up
        client.push_back(toData);
        clientQuit.push_back(toQuit);
        window.push_back(winData);
        windowQuit.push_back(winQuit);
        curl.push_back(curlMs);
    }
    server.closeWriteChannel();
    server.waitForFinished(5000);

    const double r = median(curl);
    const auto line = [r](const char *what, double ms) {
        printf("  %-44s %8.3f ms   ratio to curl %.2f\n", what, ms, ms / r);
    };
    printf("mail dialogue, medians of %d rounds (%s)\n", pairs,
           qPrintable(QGuiApplication::platformName()));
    line("client alone, connect to end of data", median(client));
    line("client alone, connect to QUIT answered", median(clientQuit));
    line("main window's client, connect to end of data", median(window));
    line("main window's client, connect to QUIT answered", median(windowQuit));
    printf("  %-44s %8.3f ms\n", "curl, whole dialogue (reference)", r);
    return 0;
}
