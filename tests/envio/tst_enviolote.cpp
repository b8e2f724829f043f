// The store's batch without a window: a route the test steps through each message (taken,
// refused, gone, stopped, quit, a second batch asked for meanwhile), and the mail route against
// a loopback server that plays a fixed dialogue, over a real store in a temporary folder.
#include "CoreTestSupport.h"
#include "LoopbackServers.h"

#include "core/Estado.h"
#include "envio/AvisosEnvio.h"
#include "envio/EnvioLote.h"
#include "envio/EnvioMensaje.h"
#include "envio/Ruta.h"
#include "envio/RutaCorreo.h"
#include "platform/SmtpClient.h"
#include "store/Almacen.h"
#include "store/Lote.h"
#include "store/PrincipalAlmacen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace pulsara;

namespace
{

// What the user would be shown, what the route was asked and what the main window was told,
// one line each, in order.
class Ventana : public AvisosEnvio, public PrincipalAlmacen, public ClavesCorreo
{
public:
    explicit Ventana(const QString &carpeta) : m_carpeta(carpeta) {}

    QStringList vistos;
    qint32 almacenados = 0;
    // Runs when panel 1 takes a text, as the user acting while it shows.
    std::function<void(const QString &)> alPanel;

    void aviso(const QString &texto) override { vistos.append(QStringLiteral("aviso: ") + texto); }
    void caja(const QString &texto, const QString &, Icono) override
    {
        vistos.append(QStringLiteral("box: ") + texto);
    }
    void panel(int indice, const QString &texto) override
    {
        vistos.append(QStringLiteral("panel %1: %2").arg(indice).arg(texto));
        if (indice == 1 && alPanel)
            alPanel(texto);
    }
    void animar(bool activo) override
    {
        vistos.append(activo ? QStringLiteral("animation on") : QStringLiteral("animation off"));
    }

    qint32 color() const override { return 0; }
    QString correoRemitente() const override { return QStringLiteral("jose@example.org"); }
    QString rutaDe(const QString &fichero) const override
    {
        return QDir(m_carpeta).filePath(fichero);
    }
    qint32 cuentaAlmacenados() const override { return almacenados; }
    void ponerAlmacenados(qint32 cuenta) override { almacenados = cuenta; }
    void ponerEnvioAlmacenado(bool activo) override
    {
        vistos.append(activo ? QStringLiteral("commands on") : QStringLiteral("commands off"));
    }
    void apagarEnvioAlmacenado() override { vistos.append(QStringLiteral("commands off")); }

    // Without "servidor.ini" no password is asked.
    std::optional<QString> clave(const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    void claveRechazada(const QString &, const QString &) override {}

private:
    QString m_carpeta;
};

// A route stepped by each message's text: "ok" taken; "no" refused, the route still open;
// "corte" refused as the route goes; anything else taken after the test's step for it has
// run in the middle of the send. A stop closes the route, and the message in hand counts as
// not taken, with nothing to tell.
class RutaPorPasos : public Ruta
{
public:
    RutaPorPasos(QStringList &vistos, bool seAbre) : m_vistos(vistos), m_seAbre(seAbre) {}

    // The step run during the send of a message whose text is neither "ok", "no" nor
    // "corte", and the one run while the route connects.
    std::function<void(const QString &)> durante;
    std::function<void()> alAbrir;

    void abrir() override
    {
        m_vistos.append(QStringLiteral("open"));
        if (alAbrir)
            alAbrir();
        m_abierta = m_seAbre && !m_detenida;
    }
    bool abierta() const override { return m_abierta; }
    Entrega entregar(const TMensaje &m) override
    {
        m_vistos.append(QStringLiteral("give ") + m.mensaje);
        if (m.mensaje.startsWith(QLatin1String("ok")))
            return {true, {}};
        if (m.mensaje.startsWith(QLatin1String("no")))
            return {false, QStringLiteral("rechazado")};
        if (m.mensaje.startsWith(QLatin1String("corte"))) {
            m_abierta = false;
            return {false, QStringLiteral("se fue")};
        }
        if (durante)
            durante(m.mensaje);
        if (m_detenida)
            return {false, {}};
        return {true, {}};
    }
    void cerrar() override
    {
        m_vistos.append(QStringLiteral("close"));
        m_abierta = false;
    }
    void detener() override
    {
        m_vistos.append(QStringLiteral("stop"));
        m_detenida = true;
        m_abierta = false;
    }

private:
    QStringList &m_vistos;
    bool m_seAbre;
    bool m_abierta = false;
    bool m_detenida = false;
};

const QString kAbierto = QStringLiteral("open");
const QString kAnimar = QStringLiteral("animation on");
const QString kParar = QStringLiteral("animation off");
const QString kCerrar = QStringLiteral("close");

QString enviado(int n, int total)
{
    return QStringLiteral("panel 1: Enviado %1 de %2").arg(n).arg(total);
}

// A store of messages whose texts, and recipients, are the given ones; "cero" is a record
// left zero-filled.
void escribirAlmacen(const QString &ruta, const QStringList &textos)
{
    QByteArray registros;
    for (const QString &texto : textos) {
        if (texto == QLatin1String("cero")) {
            registros += QByteArray(almacen::kTamRegistro, '\0');
            continue;
        }
        TMensaje m;
        m.destinatario = texto + QStringLiteral("@example.org");
        m.mensaje = texto;
        registros += almacen::codificar(m);
    }
    test::writeFile(ruta, registros);
}

QStringList textos(const QString &ruta)
{
    QStringList t;
    for (const TMensaje &m : test::mensajesAlmacenados(test::readFile(ruta)))
        t.append(m.mensaje);
    return t;
}

} // namespace

class TstEnvioLote : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareCoreApplication(); }
    void lote_data();
    void lote();
    void pausas_data();
    void pausas();
    void correo_data();
    void correo();
};

void TstEnvioLote::lote_data()
{
    // The texts of the store ("cero": a record left zero-filled); what the test does while a
    // message goes ("para": stops the batch, "sale": quits, "otro": asks for a second batch);
    // the message after whose progress the user stops the batch (0: never, -1: while the route
    // connects).
    QTest::addColumn<QStringList>("almacen");
    QTest::addColumn<bool>("seAbre");
    QTest::addColumn<int>("paradaTras");
    QTest::addColumn<QStringList>("vistos");
    QTest::addColumn<QStringList>("quedan");
    QTest::addColumn<int>("registrados");

    const QString sigue = QStringLiteral(" El mensaje que se estaba enviando puede haber llegado; "
                                         "sigue almacenado y se enviará otra vez en el próximo "
                                         "envío.");
    const QString detenido = QStringLiteral("aviso: Has detenido el envío de los mensajes "
                                            "almacenados. Mensajes no enviados: 2.");

    QTest::newRow("every message taken: the store goes, the commands off")
        << QStringList{"ok1", "ok2"} << true << 0
        << QStringList{kAbierto,
                       kAnimar,
                       "give ok1",
                       enviado(1, 2),
                       "give ok2",
                       enviado(2, 2),
                       "panel 1: Mensajes Enviados",
                       kCerrar,
                       "panel 1: ",
                       "commands off",
                       kParar}
        << QStringList() << 2;
    QTest::newRow("one refused: told, kept in its place, the rest goes")
        << QStringList{"ok1", "no2", "ok3"} << true << 0
        << QStringList{kAbierto,      kAnimar,
                       "give ok1",    enviado(1, 3),
                       "give no2",    "aviso: rechazado",
                       enviado(1, 3), "give ok3",
                       enviado(2, 3), "panel 1: Mensajes no enviados: 1",
                       kCerrar,       "panel 1: ",
                       kParar}
        << QStringList{"no2"} << 2;
    QTest::newRow("the route goes mid-batch: told once, with the one in flight")
        << QStringList{"ok1", "corte2", "ok3"} << true << 0
        << QStringList{kAbierto,
                       kAnimar,
                       "give ok1",
                       enviado(1, 3),
                       "give corte2",
                       enviado(1, 3),
                       "aviso: Se ha cortado la conexión. Mensajes no enviados: 2." + sigue,
                       kParar}
        << QStringList{"corte2", "ok3"} << 1;
    QTest::newRow("stopped between two messages")
        << QStringList{"ok1", "ok2", "ok3"} << true << 1
        << QStringList{kAbierto,      kAnimar, "give ok1",
                       enviado(1, 3), "stop",  "panel 0: Envío detenido",
                       detenido,      kParar}
        << QStringList{"ok2", "ok3"} << 1;
    QTest::newRow("stopped during a message: it stays, as it may have arrived")
        << QStringList{"ok1", "para2", "ok3"} << true << 0
        << QStringList{kAbierto,         kAnimar, "give ok1",    enviado(1, 3),
                       "give para2",     "stop",  enviado(1, 3), "panel 0: Envío detenido",
                       detenido + sigue, kParar}
        << QStringList{"para2", "ok3"} << 1;
    QTest::newRow("quit during a send: that one finishes, nothing more, nothing told")
        << QStringList{"ok1", "sale2", "ok3"} << true << 0
        << QStringList{kAbierto,     kAnimar,       "give ok1", enviado(1, 3),
                       "give sale2", enviado(2, 3), kCerrar,    kParar}
        << QStringList{"ok3"} << 2;
    QTest::newRow("a second batch while one runs: refused, the first goes on")
        << QStringList{"ok1", "otro2"} << true << 0
        << QStringList{kAbierto,       kAnimar,
                       "give ok1",     enviado(1, 2),
                       "give otro2",   "aviso: " + EnvioMensaje::kEnvioEnCurso,
                       enviado(2, 2),  "panel 1: Mensajes Enviados",
                       kCerrar,        "panel 1: ",
                       "commands off", kParar}
        << QStringList() << 2;
    QTest::newRow("a route that does not open: nothing goes")
        << QStringList{"ok1"} << false << 0 << QStringList{kAbierto, kParar} << QStringList{"ok1"}
        << 0;
    QTest::newRow("stopped while the route connects: said as a single send says it")
        << QStringList{"ok1"} << true << -1
        << QStringList{kAbierto, "stop", "panel 0: Envío detenido", kParar} << QStringList{"ok1"}
        << 0;
    QTest::newRow("zero-filled records: never sent, taken out, told once")
        << QStringList{"cero", "ok1", "cero", "no2", "cero"} << true << 0
        << QStringList{kAbierto,
                       kAnimar,
                       "give ok1",
                       enviado(1, 5),
                       "give no2",
                       "aviso: rechazado",
                       enviado(1, 5),
                       "panel 1: Mensajes no enviados: 1",
                       kCerrar,
                       "panel 1: ",
                       "aviso: Se han quitado de \"almacen.txt\" 3 registro(s) vacío(s): no "
                       "tenían destinatario ni texto.",
                       kParar}
        << QStringList{"no2"} << 1;
    QTest::newRow("zero-filled records of a batch cut short: taken out all the same")
        << QStringList{"cero", "corte1", "ok2"} << true << 0
        << QStringList{kAbierto,
                       kAnimar,
                       "give corte1",
                       enviado(0, 3),
                       "aviso: Se ha cortado la conexión. Mensajes no enviados: 2." + sigue,
                       "aviso: Se han quitado de \"almacen.txt\" 1 registro(s) vacío(s): no "
                       "tenían destinatario ni texto.",
                       kParar}
        << QStringList{"corte1", "ok2"} << 0;
}

void TstEnvioLote::lote()
{
    QFETCH(QStringList, almacen);
    QFETCH(bool, seAbre);
    QFETCH(int, paradaTras);
    QFETCH(QStringList, vistos);
    QFETCH(QStringList, quedan);
    QFETCH(int, registrados);

    QTemporaryDir dir;
    const QString ruta = dir.filePath(almacen::kFichero);
    escribirAlmacen(ruta, almacen);

    Ventana ventana(dir.path());
    ventana.almacenados = int(almacen.size());
    Estado estado;
    EnvioLote lote(ventana, ventana, estado, timing::Scale(0));
    RutaPorPasos via(ventana.vistos, seAbre);
    RutaPorPasos otra(ventana.vistos, true);
    via.durante = [&](const QString &texto) {
        if (texto.startsWith(QLatin1String("para")))
            lote.detener();
        else if (texto.startsWith(QLatin1String("sale")))
            estado.saliendo = true;
        else if (texto.startsWith(QLatin1String("otro")))
            lote.enviar(otra);
    };
    int progresos = 0;
    ventana.alPanel = [&](const QString &texto) {
        if (texto.startsWith(QLatin1String("Enviado")) && ++progresos == paradaTras)
            lote.detener();
    };
    if (paradaTras < 0)
        via.alAbrir = [&] { lote.detener(); };

    lote.enviar(via);

    QCOMPARE(ventana.vistos, vistos);
    QVERIFY(!lote.enCurso());
    QVERIFY(!via.abierta());
    QCOMPARE(textos(ruta), quedan);
    // A store with nothing left is gone; no mark of a running batch stays beside it.
    QCOMPARE(QFile::exists(ruta), !quedan.isEmpty() || !seAbre);
    QVERIFY(!QFile::exists(lote::rutaEnCurso(ruta)));
    QCOMPARE(ventana.almacenados, int(quedan.size()));
    QCOMPARE(int(test::readFile(dir.filePath(QStringLiteral("mensajes.log")))
                     .count(" envio el siguiente mensaje a ")),
             registrados);
}

// The pauses between messages and after the batch end as soon as the user stops the batch or
// quits. They are made long here: one that went on would outlast the test's bound.
void TstEnvioLote::pausas_data()
{
    // What the user does during a pause ("para" stops the batch, "sale" quits), and in which:
    // the one after the first message or the one after the batch.
    QTest::addColumn<QString>("que");
    QTest::addColumn<bool>("alFinal");
    QTest::addColumn<QStringList>("vistos");
    QTest::addColumn<QStringList>("quedan");
    const QString vacio = QStringLiteral("aviso: Se han quitado de \"almacen.txt\" 1 registro(s) "
                                         "vacío(s): no tenían destinatario ni texto.");

    QTest::newRow("stopped between messages")
        << "para" << false
        << QStringList{kAbierto,
                       kAnimar,
                       "give paso1",
                       "stop",
                       enviado(1, 2),
                       "panel 0: Envío detenido",
                       "aviso: Has detenido el envío de los mensajes almacenados. Mensajes no "
                       "enviados: 1.",
                       kParar}
        << QStringList{"ok2"};
    QTest::newRow("quit between messages")
        << "sale" << false
        << QStringList{kAbierto, kAnimar, "give paso1", enviado(1, 2), kCerrar, kParar}
        << QStringList{"ok2"};
    // A store whose only record carries nothing: no message goes, so no pause comes before the
    // one after the batch.
    QTest::newRow("stopped after the batch")
        << "para" << true << QStringList{kAbierto,       kAnimar, "panel 1: Mensajes Enviados",
                                         kCerrar,        "stop",  "panel 1: ",
                                         "commands off", vacio,   kParar}
        << QStringList();
    QTest::newRow("quit after the batch")
        << "sale" << true << QStringList{kAbierto, kAnimar,     "panel 1: Mensajes Enviados",
                                         kCerrar,  "panel 1: ", "commands off",
                                         vacio,    kParar}
        << QStringList();
}

void TstEnvioLote::pausas()
{
    QFETCH(QString, que);
    QFETCH(bool, alFinal);
    QFETCH(QStringList, vistos);
    QFETCH(QStringList, quedan);

    QTemporaryDir dir;
    const QString ruta = dir.filePath(almacen::kFichero);
    const QStringList almacen = alFinal ? QStringList{"cero"} : QStringList{"paso1", "ok2"};
    escribirAlmacen(ruta, almacen);
    Ventana ventana(dir.path());
    ventana.almacenados = int(almacen.size());
    Estado estado;
    // Fifteen seconds between messages, 45 after the batch.
    EnvioLote lote(ventana, ventana, estado, timing::Scale(15));
    RutaPorPasos via(ventana.vistos, true);
    // The user acts as soon as the pause waits; had it gone on, the bound runs out in it.
    bool tarde = false;
    QTimer cota;
    cota.setSingleShot(true);
    connect(&cota, &QTimer::timeout, this, [&] { tarde = true; });
    const auto actuar = [&] {
        QTimer::singleShot(0, this, [&] {
            cota.start(5000);
            if (que == QLatin1String("para")) {
                lote.detener();
            } else {
                estado.saliendo = true;
                lote.salir();
            }
        });
    };
    // The pause after the first message follows its send; the one after the batch, the
    // batch's result.
    via.durante = [&](const QString &) { actuar(); };
    if (alFinal)
        ventana.alPanel = [&](const QString &texto) {
            if (texto == QLatin1String("Mensajes Enviados"))
                actuar();
        };

    lote.enviar(via);

    QVERIFY2(!tarde, "the pause went on after the user acted");
    QCOMPARE(ventana.vistos, vistos);
    QCOMPARE(textos(ruta), quedan);
}

// What the batch tells when the mail server cuts it: the server's reason when it gave one, and
// that the message in hand may have arrived only when its end went out and no answer came.
void TstEnvioLote::correo_data()
{
    QTest::addColumn<QStringList>("pasos");
    QTest::addColumn<QStringList>("avisos");
    const QStringList saludo{"send:220 hola\r\n", "read", "send:250 hola\r\n"};
    const QStringList hastaDatos =
        saludo + QStringList{"read", "send:250 ok\r\n",      "read", "send:250 ok\r\n",
                             "read", "send:354 adelante\r\n"};
    const QString corte =
        QStringLiteral("aviso: Se ha cortado la conexión con el servidor de correo.");
    const QString quedan = QStringLiteral(" Mensajes no enviados: 2.");

    QTest::newRow("a 421 before the message: the server's reason, it did not arrive")
        << saludo + QStringList{"read", "send:421 4.3.2 Cerramos por hoy\r\n", "close"}
        << QStringList{corte + " 421 4.3.2 Cerramos por hoy." + quedan};
    QTest::newRow("a 421 after the message's end: the server's reason, it did not arrive")
        << hastaDatos + QStringList{"idle:300", "send:421 4.4.2 Adios.\r\n", "close"}
        << QStringList{corte + " 421 4.4.2 Adios." + quedan};
    QTest::newRow("no answer after the message's end: it may have arrived")
        << hastaDatos
        << QStringList{corte + quedan +
                       " El mensaje que se estaba enviando puede haber llegado; sigue "
                       "almacenado y se enviará otra vez en el próximo envío."};
    QTest::newRow("closed right after HELO: told, nothing goes")
        << saludo + QStringList{"close"}
        << QStringList{"aviso: El servidor de correo ha cerrado la conexión nada más saludarlo: "
                       "no se ha enviado ningún mensaje."};
}

void TstEnvioLote::correo()
{
    QFETCH(QStringList, pasos);
    QFETCH(QStringList, avisos);

    test::ScriptedServer servidor;
    QVERIFY2(servidor.start(pasos), qPrintable(servidor.errorText()));
    QTemporaryDir dir;
    const QString ruta = dir.filePath(almacen::kFichero);
    escribirAlmacen(ruta, {"uno", "dos"});
    Ventana ventana(dir.path());
    ventana.almacenados = 2;
    Estado estado;
    estado.servidor = QStringLiteral("127.0.0.1");
    estado.usuario = QStringLiteral("pulsara");
    estado.correo_remitente = QStringLiteral("jose@example.org");
    SmtpClient::Timeouts plazos;
    plazos.replyMs = 1500;
    plazos.quitMs = 300;
    SmtpClient smtp(plazos);
    PostMessage correo;
    // The pause after connecting, short: long enough to see a server hang up after HELO.
    RutaCorreo via(smtp, correo, estado,
                   RutaCorreo::Ajustes{dir.path(), servidor.port(), {}, timing::Scale(0.4)},
                   ventana, ventana);
    EnvioLote lote(ventana, ventana, estado, timing::Scale(0));

    lote.enviar(via);

    QStringList vistos;
    for (const QString &v : std::as_const(ventana.vistos))
        if (v.startsWith(QLatin1String("aviso: ")))
            vistos.append(v);
    QCOMPARE(vistos, avisos);
    QCOMPARE(textos(ruta), (QStringList{"uno", "dos"}));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("mensajes.log"))));
}

QTEST_GUILESS_MAIN(TstEnvioLote)
#include "tst_enviolote.moc"
