#include "servidorsms/RutaServidorSms.h"
#include "platform/ShownText.h"

#include "CoreTestSupport.h"
#include "LoopbackServers.h"
#include "ServidorKannel.h"
#include "envio/AvisosEnvio.h"

#include <QtTest>
#include <memory>

using namespace pulsara;
using test::HttpTestServer;
using test::ServidorKannel;

namespace
{

const QString kUsuario = QStringLiteral("oficina");
const QString kClave = QStringLiteral("s3cr&ta+1");
const QString kNoEnviado = QStringLiteral("No se ha podido enviar al servidor de SMS: ");
// How long a message may take from Kannel's answer to fakesmsc's log.
constexpr int kLlegadaMs = 15000;

// Records what the window would show, one line each, in order.
class Avisos : public AvisosEnvio
{
public:
    QStringList vistos;
    void aviso(const QString &texto) override { vistos << QStringLiteral("aviso: ") + texto; }
    void caja(const QString &texto, const QString &, Icono) override
    {
        vistos << QStringLiteral("caja: ") + texto;
    }
    void panel(int indice, const QString &texto) override
    {
        vistos << QStringLiteral("panel %1: %2").arg(indice).arg(texto);
    }
    void animar(bool) override {}
};

// A route to the given address, whose password callback gives `clave` (nothing: cancelled)
// and counts the times it is asked and refused.
struct Envio {
    Avisos avisos;
    std::optional<QString> clave = kClave;
    int pedida = 0;
    int rechazada = 0;
    std::unique_ptr<RutaServidorSms> ruta;

    explicit Envio(const QString &direccion, int esperaMs = 10000,
                   const QString &prefijo = QStringLiteral("+34"))
    {
        m_ajustes.servidor.direccion = direccion;
        m_ajustes.servidor.usuario = kUsuario;
        m_ajustes.prefijo = prefijo;
        m_ajustes.esperaMs = esperaMs;
        hacer();
    }
    // The route again, trusting the given certificate authorities.
    void autoridades(const QList<QByteArray> &pem)
    {
        m_ajustes.autoridades = pem;
        hacer();
    }
    void hacer()
    {
        ruta = std::make_unique<RutaServidorSms>(
            m_ajustes, avisos,
            [this](const archivo_servidor_sms::Ajustes &) {
                ++pedida;
                return clave;
            },
            [this](const archivo_servidor_sms::Ajustes &) { ++rechazada; });
    }
    Entrega enviar(const QString &destinatario, const QString &texto)
    {
        return ruta->entregar(TMensaje{destinatario, texto});
    }

private:
    RutaServidorSms::Ajustes m_ajustes;
};

} // namespace

// The route through a real Kannel on loopback, with fakesmsc as the SMS centre, and through
// loopback servers that answer what Kannel would not: other answers, a drop, silence.
class TstRutaServidorSms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unMensajeLlegaEntero_data();
    void unMensajeLlegaEntero();
    void loteDeTres();
    void claveRechazadaNoEnviaNada();
    void kannelParado();
    void kannelPorHttps();
    void respuestas_data();
    void respuestas();
    void conexionCortadaSinRepetir_data();
    void conexionCortadaSinRepetir();
    void https_data();
    void https();
    void servidorQueNoResponde_data();
    void servidorQueNoResponde();
    void sinEnviarNada_data();
    void sinEnviarNada();

private:
    // The shared Kannel; skips the test when Kannel is not installed.
    ServidorKannel *kannel();
    std::unique_ptr<ServidorKannel> m_kannel;
};

void TstRutaServidorSms::initTestCase()
{
    test::prepareCoreApplication();
    if (!ServidorKannel::instalado())
        return;
    m_kannel = std::make_unique<ServidorKannel>();
    QVERIFY2(m_kannel->arrancar(kUsuario, kClave), qPrintable(m_kannel->errorText()));
}

ServidorKannel *TstRutaServidorSms::kannel()
{
    return m_kannel.get();
}

#define NECESITA_KANNEL()                                                                          \
    if (!kannel())                                                                                 \
    QSKIP("Kannel (kannel, kannel-extras) is not installed")

void TstRutaServidorSms::unMensajeLlegaEntero_data()
{
    QTest::addColumn<QString>("destinatario");
    QTest::addColumn<QString>("prefijo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("numero");
    QTest::newRow("acentos y euro, en UCS-2")
        << "600123456"
        << "+34" << QStringLiteral("¿Hola? ñ á €") << "+34600123456";
    QTest::newRow("signos de una dirección, en 7 bits")
        << "600123456"
        << "+34" << QStringLiteral("1+1=2 & 50% ?#/ [ok]") << "+34600123456";
    QTest::newRow("dirección de Airtel y otro prefijo")
        << "a612345678@airtelmail.es"
        << "+351" << QStringLiteral("Hola") << "+351612345678";
}

void TstRutaServidorSms::unMensajeLlegaEntero()
{
    NECESITA_KANNEL();
    QFETCH(QString, destinatario);
    QFETCH(QString, prefijo);
    QFETCH(QString, texto);
    QFETCH(QString, numero);
    const qsizetype antes = kannel()->recibidos().size();
    Envio envio(kannel()->direccion(), 10000, prefijo);
    envio.ruta->abrir();
    QVERIFY(envio.ruta->abierta());
    const Entrega entrega = envio.enviar(destinatario, texto);
    QCOMPARE(entrega.texto, QString());
    QVERIFY(entrega.aceptada);
    QCOMPARE(envio.avisos.vistos, QStringList({"panel 0: Enviando al servidor de SMS...",
                                               "panel 0: Mensaje entregado"}));
    envio.ruta->cerrar();
    QTRY_COMPARE_WITH_TIMEOUT(kannel()->recibidos().size(), antes + 1, kLlegadaMs);
    const ServidorKannel::Sms sms = kannel()->recibidos().last();
    QCOMPARE(sms.texto, texto);
    QCOMPARE(sms.numero, numero);
    QCOMPARE(sms.remitente, QStringLiteral("Remitente"));
}

void TstRutaServidorSms::loteDeTres()
{
    NECESITA_KANNEL();
    const qsizetype antes = kannel()->recibidos().size();
    Envio envio(kannel()->direccion());
    envio.ruta->abrir();
    const QStringList textos{QStringLiteral("uno"), QStringLiteral("dos €"),
                             QStringLiteral("tres á")};
    for (const QString &texto : textos) {
        const Entrega entrega = envio.enviar(QStringLiteral("600000001"), texto);
        QVERIFY2(entrega.aceptada, qPrintable(entrega.texto));
    }
    QVERIFY(envio.ruta->abierta());
    envio.ruta->cerrar();
    QCOMPARE(envio.pedida, 1);
    QTRY_COMPARE_WITH_TIMEOUT(kannel()->recibidos().size(), antes + 3, kLlegadaMs);
    QStringList llegados;
    for (const ServidorKannel::Sms &sms : kannel()->recibidos().mid(antes))
        llegados << sms.texto;
    QCOMPARE(llegados, textos);
}

void TstRutaServidorSms::claveRechazadaNoEnviaNada()
{
    NECESITA_KANNEL();
    const qsizetype antes = kannel()->recibidos().size();
    Envio mala(kannel()->direccion());
    mala.clave = QStringLiteral("otra");
    mala.ruta->abrir();
    const Entrega entrega = mala.enviar(QStringLiteral("600000002"), QStringLiteral("no debe"));
    QVERIFY(!entrega.aceptada);
    QCOMPARE(entrega.texto, QStringLiteral("El servidor de SMS no ha aceptado el usuario o la "
                                           "contraseña (Authorization failed for sendsms)"));
    QCOMPARE(mala.rechazada, 1);
    // A batch stops there: every other message would be refused the same way.
    QVERIFY(!mala.ruta->abierta());
    QCOMPARE(mala.ruta->textoCorte(), entrega.texto + QLatin1Char('.'));

    // A message sent afterwards with the right password is the only one that arrives.
    Envio buena(kannel()->direccion());
    buena.ruta->abrir();
    QVERIFY(buena.enviar(QStringLiteral("600000002"), QStringLiteral("control")).aceptada);
    QTRY_COMPARE_WITH_TIMEOUT(kannel()->recibidos().size(), antes + 1, kLlegadaMs);
    QCOMPARE(kannel()->recibidos().last().texto, QStringLiteral("control"));
}

void TstRutaServidorSms::kannelParado()
{
    NECESITA_KANNEL();
    ServidorKannel parado;
    QVERIFY2(parado.arrancar(kUsuario, kClave), qPrintable(parado.errorText()));
    const QString direccion = parado.direccion();
    parado.stop();
    Envio envio(direccion);
    envio.ruta->abrir();
    const Entrega entrega = envio.enviar(QStringLiteral("600000003"), QStringLiteral("hola"));
    QVERIFY(!entrega.aceptada);
    QVERIFY2(entrega.texto.startsWith(kNoEnviado), qPrintable(entrega.texto));
    QVERIFY(entrega.texto.size() > kNoEnviado.size());
    QVERIFY(!entrega.texto.contains(QLatin1Char('\n')));
    QVERIFY(!envio.ruta->abierta());
    QCOMPARE(envio.ruta->textoCorte(), entrega.texto + QLatin1Char('.'));
}

void TstRutaServidorSms::kannelPorHttps()
{
    NECESITA_KANNEL();
    test::TestCertificates certificados;
    QVERIFY2(certificados.create(), qPrintable(certificados.errorText()));
    const auto localhost = test::TestCertificates::Server::Localhost;
    ServidorKannel seguro;
    QVERIFY2(seguro.arrancar(kUsuario, kClave, certificados.certFile(localhost),
                             certificados.keyFile(localhost)),
             qPrintable(seguro.errorText()));

    Envio sinAutoridad(seguro.direccion());
    sinAutoridad.ruta->abrir();
    QCOMPARE(sinAutoridad.enviar(QStringLiteral("600000004"), QStringLiteral("no")).texto,
             kNoEnviado + QStringLiteral("Certificado del servidor rechazado: lo firma una "
                                         "autoridad desconocida"));

    Envio envio(seguro.direccion());
    envio.autoridades(certificados.authority());
    envio.ruta->abrir();
    const Entrega entrega = envio.enviar(QStringLiteral("600000004"), QStringLiteral("¿sí? €"));
    QVERIFY2(entrega.aceptada, qPrintable(entrega.texto));
    QTRY_COMPARE_WITH_TIMEOUT(seguro.recibidos().size(), 1, kLlegadaMs);
    QCOMPARE(seguro.recibidos().first().texto, QStringLiteral("¿sí? €"));
}

void TstRutaServidorSms::respuestas_data()
{
    QTest::addColumn<int>("estado");
    QTest::addColumn<QByteArray>("cuerpo");
    QTest::addColumn<bool>("aceptada");
    QTest::addColumn<QString>("texto");
    const QString rechazo = QStringLiteral("El servidor de SMS no ha aceptado el mensaje: ");
    QTest::newRow("aceptado") << 202 << QByteArray("0: Accepted for delivery") << true << QString();
    QTest::newRow("en cola") << 202 << QByteArray("3: Queued for later delivery\n") << true
                             << QString();
    QTest::newRow("otra respuesta de Kannel")
        << 403 << QByteArray("Sender missing and no global set, rejected") << false
        << rechazo + "Sender missing and no global set, rejected";
    QTest::newRow("una página de varias líneas, en una")
        << 404 << QByteArray("  <html>\r\n<body>No existe</body>\r\n</html>\r\n") << false
        << rechazo + QStringLiteral("<html>…");
    QTest::newRow("caracteres de control")
        << 500 << QByteArray("Fallo\x1b[31m\trojo\x07") << false << rechazo + "Fallo [31m rojo";
    QTest::newRow("una línea larguísima")
        << 500 << QByteArray(5000, 'x') << false
        << rechazo + QString(kShownLineChars, 'x') + QChar(0x2026);
    QTest::newRow("sin texto") << 500 << QByteArray() << false
                               << QStringLiteral("El servidor de SMS no ha aceptado el mensaje y "
                                                 "no ha dicho por qué");
}

void TstRutaServidorSms::respuestas()
{
    QFETCH(int, estado);
    QFETCH(QByteArray, cuerpo);
    QFETCH(bool, aceptada);
    QFETCH(QString, texto);
    HttpTestServer servidor;
    QVERIFY2(servidor.start(estado, cuerpo), qPrintable(servidor.errorText()));
    Envio envio(QStringLiteral("http://127.0.0.1:%1/cgi-bin/sendsms").arg(servidor.port()));
    envio.ruta->abrir();
    const Entrega entrega = envio.enviar(QStringLiteral("600123456"), QStringLiteral("hola"));
    QCOMPARE(entrega.texto, texto);
    QCOMPARE(entrega.aceptada, aceptada);
    // Only that message was refused: the next one may go.
    QVERIFY(envio.ruta->abierta());
    QCOMPARE(servidor.requests().size(), 1);
    QCOMPARE(servidor.requests().first().method, QByteArray("GET"));
}

void TstRutaServidorSms::conexionCortadaSinRepetir_data()
{
    QTest::addColumn<QStringList>("pasos");
    QTest::newRow("cortada sin respuesta") << QStringList{"read", "close"};
    QTest::newRow("una respuesta que no es HTTP")
        << QStringList{"read", "send:NADA password=x\r\n\r\n", "close"};
}

void TstRutaServidorSms::conexionCortadaSinRepetir()
{
    QFETCH(QStringList, pasos);
    test::ScriptedServer servidor;
    QVERIFY2(servidor.start(pasos), qPrintable(servidor.errorText()));
    Envio envio(QStringLiteral("http://127.0.0.1:%1/cgi-bin/sendsms").arg(servidor.port()));
    envio.ruta->abrir();
    const Entrega entrega = envio.enviar(QStringLiteral("600123456"), QStringLiteral("hola"));
    QVERIFY(!entrega.aceptada);
    QVERIFY2(entrega.texto.startsWith(kNoEnviado), qPrintable(entrega.texto));
    QVERIFY(!entrega.texto.contains(QStringLiteral("s3cr")));
    QVERIFY(!envio.ruta->abierta());
    // The server may have acted on the request: it is never sent a second time.
    QCOMPARE(servidor.sessionCount(), 1);
    QVERIFY(servidor.wire().startsWith("GET /cgi-bin/sendsms?username=oficina&password=s3cr"));
}

void TstRutaServidorSms::https_data()
{
    QTest::addColumn<bool>("confiada");
    QTest::addColumn<QString>("texto");
    QTest::newRow("firmado por la autoridad dada") << true << QString();
    QTest::newRow("autoridad desconocida")
        << false
        << kNoEnviado + QStringLiteral("Certificado del servidor rechazado: lo firma una autoridad "
                                       "desconocida");
}

void TstRutaServidorSms::https()
{
    QFETCH(bool, confiada);
    QFETCH(QString, texto);
    test::TestCertificates certificados;
    QVERIFY2(certificados.create(), qPrintable(certificados.errorText()));
    const auto localhost = test::TestCertificates::Server::Localhost;
    HttpTestServer servidor;
    QVERIFY2(servidor.startTls(certificados.certFile(localhost), certificados.keyFile(localhost),
                               202, "0: Accepted for delivery"),
             qPrintable(servidor.errorText()));
    Envio envio(QStringLiteral("https://localhost:%1/cgi-bin/sendsms").arg(servidor.port()));
    if (confiada)
        envio.autoridades(certificados.authority());
    envio.ruta->abrir();
    const Entrega entrega = envio.enviar(QStringLiteral("600123456"), QStringLiteral("hola"));
    QCOMPARE(entrega.texto, texto);
    QCOMPARE(entrega.aceptada, confiada);
    // Nothing, the password least of all, went to a server that could not be checked.
    QCOMPARE(servidor.requests().size(), confiada ? 1 : 0);
}

void TstRutaServidorSms::servidorQueNoResponde_data()
{
    QTest::addColumn<bool>("detener");
    QTest::newRow("la espera se agota") << false;
    QTest::newRow("el usuario lo detiene") << true;
}

void TstRutaServidorSms::servidorQueNoResponde()
{
    QFETCH(bool, detener);
    test::ScriptedServer mudo;
    QVERIFY2(mudo.start({}), qPrintable(mudo.errorText()));
    Envio envio(QStringLiteral("http://127.0.0.1:%1/cgi-bin/sendsms").arg(mudo.port()),
                detener ? 600000 : 300);
    envio.ruta->abrir();
    QObject contexto;
    if (detener)
        test::whenTrue(
            &contexto, [&] { return mudo.sessionCount() > 0; }, [&] { envio.ruta->detener(); });
    const Entrega entrega = envio.enviar(QStringLiteral("600123456"), QStringLiteral("hola"));
    QVERIFY(!entrega.aceptada);
    QVERIFY(!envio.ruta->abierta());
    if (detener) {
        QCOMPARE(entrega.texto, QString());
        // Stopped, the route sends nothing more.
        QCOMPARE(envio.enviar(QStringLiteral("600123456"), QStringLiteral("otro")).texto,
                 QString());
        QCOMPARE(mudo.sessionCount(), 1);
    } else {
        QCOMPARE(entrega.texto, kNoEnviado + QStringLiteral("no ha respondido a tiempo"));
    }
    QCOMPARE(envio.avisos.vistos, QStringList({"panel 0: Enviando al servidor de SMS..."}));
}

void TstRutaServidorSms::sinEnviarNada_data()
{
    QTest::addColumn<QString>("direccion");
    QTest::addColumn<bool>("cancelada");
    QTest::addColumn<QStringList>("vistos");
    QTest::addColumn<int>("pedida");
    QTest::newRow("contraseña cancelada")
        << "http://127.0.0.1:%1/cgi-bin/sendsms" << true << QStringList() << 1;
    QTest::newRow("dirección que no es http")
        << "ftp://127.0.0.1:%1/sendsms" << false
        << QStringList({"aviso: No se puede enviar por el servidor de SMS: la dirección debe "
                        "empezar por http:// o https://."})
        << 0;
}

void TstRutaServidorSms::sinEnviarNada()
{
    QFETCH(QString, direccion);
    QFETCH(bool, cancelada);
    QFETCH(QStringList, vistos);
    QFETCH(int, pedida);
    HttpTestServer servidor;
    QVERIFY2(servidor.start(202, "0: Accepted for delivery"), qPrintable(servidor.errorText()));
    Envio envio(direccion.arg(servidor.port()));
    if (cancelada)
        envio.clave.reset();
    envio.ruta->abrir();
    QVERIFY(!envio.ruta->abierta());
    QCOMPARE(envio.avisos.vistos, vistos);
    QCOMPARE(envio.pedida, pedida);
    QVERIFY(!envio.enviar(QStringLiteral("600123456"), QStringLiteral("hola")).aceptada);
    QCOMPARE(servidor.requests().size(), 0);
}

QTEST_GUILESS_MAIN(TstRutaServidorSms)
#include "tst_rutaservidorsms.moc"
