// The store's batch without a window, a server or the network library: a route the test
// steps through each message (taken, refused, gone, stopped, quit, a second batch asked for
// meanwhile), over a real store in a temporary folder.
#include "CoreTestSupport.h"

#include "core/Estado.h"
#include "envio/AvisosEnvio.h"
#include "envio/EnvioLote.h"
#include "envio/EnvioMensaje.h"
#include "envio/Ruta.h"
#include "store/Almacen.h"
#include "store/Lote.h"
#include "store/PrincipalAlmacen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace pulsara;

namespace
{

// What the user would be shown, what the route was asked and what the main window was told,
// one line each, in order.
class Ventana : public AvisosEnvio, public PrincipalAlmacen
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
    // "corte".
    std::function<void(const QString &)> durante;

    void abrir() override
    {
        m_vistos.append(QStringLiteral("open"));
        m_abierta = m_seAbre;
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

} // namespace

class TstEnvioLote : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { test::prepareCoreApplication(); }
    void lote_data();
    void lote();
};

void TstEnvioLote::lote_data()
{
    // The texts of the store; what the test does while a message goes ("para": stops the
    // batch, "sale": quits, "otro": asks for a second batch); the message after whose
    // progress the user stops the batch (0: never).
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
    QByteArray registros;
    for (const QString &texto : almacen) {
        TMensaje m;
        m.destinatario = texto + QStringLiteral("@example.org");
        m.mensaje = texto;
        registros += almacen::codificar(m);
    }
    const QString ruta = dir.filePath(almacen::kFichero);
    test::writeFile(ruta, registros);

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

    lote.enviar(via);

    QCOMPARE(ventana.vistos, vistos);
    QVERIFY(!lote.enCurso());
    QVERIFY(!via.abierta());
    QStringList textos;
    for (const TMensaje &m : test::mensajesAlmacenados(test::readFile(ruta)))
        textos.append(m.mensaje);
    QCOMPARE(textos, quedan);
    // A store with nothing left is gone; no mark of a running batch stays beside it.
    QCOMPARE(QFile::exists(ruta), !quedan.isEmpty() || !seAbre);
    QVERIFY(!QFile::exists(lote::rutaEnCurso(ruta)));
    QCOMPARE(ventana.almacenados, int(quedan.size()));
    QCOMPARE(int(test::readFile(dir.filePath(QStringLiteral("mensajes.log")))
                     .count(" envio el siguiente mensaje a ")),
             registrados);
}

QTEST_GUILESS_MAIN(TstEnvioLote)
#include "tst_enviolote.moc"
