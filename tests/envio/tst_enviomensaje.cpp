// The single send over its routes, without a window, a server or the network library: the
// mail route's client gets a stand-in transport, the web route a stand-in post, and what the
// user would be shown is recorded.
#include "core/Estado.h"
#include "envio/AvisosEnvio.h"
#include "envio/EnvioMensaje.h"
#include "envio/FabricaRutas.h"
#include "envio/RutaCorreo.h"
#include "envio/RutaWeb.h"
#include "platform/IoError.h"
#include "platform/SmtpClient.h"
#include "platform/Timing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pulsara;

namespace
{

// What the stand-in transport is told to do, and what it was asked.
struct Guion {
    QString errorConexion;
    QString errorEnvio;
    // Reported to the client before the send fails, as a server refusing a recipient does.
    QString destinatarioRechazado;
    QStringList llamadas;
};

class TransporteFalso : public network::SmtpConnection
{
public:
    TransporteFalso(Guion &guion, network::SmtpEvents &eventos) : m_guion(guion), m_eventos(eventos)
    {
    }
    void setTimeouts(const network::SmtpTimeouts &) override {}
    bool connectToHost(const QString &host, quint16 port, const QString &userId,
                       const network::SmtpConnectionSettings &ajustes, QString &error) override
    {
        m_guion.llamadas.append(QStringLiteral("connect %1:%2 %3%4")
                                    .arg(host)
                                    .arg(port)
                                    .arg(userId)
                                    .arg(ajustes.authenticate
                                             ? QStringLiteral(" auth ") + ajustes.password
                                             : QString()));
        error = m_guion.errorConexion;
        m_conectado = error.isEmpty();
        return m_conectado;
    }
    bool isConnected() const override { return m_conectado; }
    bool send(const PostMessage &mensaje, QString &error) override
    {
        m_guion.llamadas.append(QStringLiteral("send ") + mensaje.toAddress.join(QLatin1Char(',')));
        if (!m_guion.destinatarioRechazado.isEmpty())
            m_eventos.onRecipientNotFound(m_guion.destinatarioRechazado);
        error = m_guion.errorEnvio;
        return error.isEmpty();
    }
    bool disconnectFromHost(QString &) override
    {
        if (m_conectado)
            m_guion.llamadas.append(QStringLiteral("quit"));
        m_conectado = false;
        return true;
    }

private:
    Guion &m_guion;
    network::SmtpEvents &m_eventos;
    bool m_conectado = false;
};

// Records what the window would show, one line each, in order.
class AvisosGrabados : public AvisosEnvio, public ClavesCorreo
{
public:
    QStringList vistos;
    std::optional<QString> claveDada;

    void aviso(const QString &texto) override
    {
        // A damaged file's notice goes on with what is wrong in it: only its start is kept.
        static const QString danado = QStringLiteral("El fichero \"servidor.ini\" está dañado");
        vistos.append(QStringLiteral("aviso: ") + (texto.startsWith(danado) ? danado : texto));
    }
    void caja(const QString &texto, const QString &titulo, Icono icono) override
    {
        static const char *const iconos[] = {"none", "information", "critical"};
        vistos.append(QStringLiteral("box: %1 | %2 | %3")
                          .arg(texto, titulo, QLatin1String(iconos[int(icono)])));
    }
    void panel(int indice, const QString &texto) override
    {
        vistos.append(QStringLiteral("panel %1: %2").arg(indice).arg(texto));
    }
    void animar(bool activo) override
    {
        vistos.append(activo ? QStringLiteral("animation on") : QStringLiteral("animation off"));
    }
    std::optional<QString> clave(const QString &servidor, const QString &login, bool) override
    {
        vistos.append(QStringLiteral("password asked: %1 %2").arg(servidor, login));
        return claveDada;
    }
    void claveRechazada(const QString &servidor, const QString &login) override
    {
        vistos.append(QStringLiteral("password forgotten: %1 %2").arg(servidor, login));
    }
};

const QString kServidor = QStringLiteral("smtp.example.org");
const QString kSeguro = QStringLiteral("[servidor]\nseguridad=starttls\nautenticacion=true\n");

} // namespace

class TstEnvioMensaje : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void correo_data();
    void correo();
    void registroFallido();
    void web_data();
    void web();
    void fabrica();

private:
    // The mail route over the stand-in transport, with the account of the shared state.
    std::unique_ptr<RutaCorreo> rutaCorreo(quint16 puerto = RutaCorreo::kPuertoSmtp);
    QString registro() const { return m_dir->filePath(QStringLiteral("mensajes.log")); }
    int entradasRegistradas() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    Guion m_guion;
    std::unique_ptr<SmtpClient> m_smtp;
    PostMessage m_correo;
    Estado m_estado;
    AvisosGrabados m_avisos;
};

void TstEnvioMensaje::initTestCase()
{
    timing::setScale(0.01);
}

void TstEnvioMensaje::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_guion = Guion();
    m_smtp = std::make_unique<SmtpClient>([this](network::SmtpEvents &eventos) {
        return std::make_unique<TransporteFalso>(m_guion, eventos);
    });
    m_correo = PostMessage();
    m_estado = Estado();
    m_estado.servidor = kServidor;
    m_estado.usuario = QStringLiteral("pulsara");
    m_estado.correo_remitente = QStringLiteral("jose@example.org");
    m_avisos = AvisosGrabados();
}

std::unique_ptr<RutaCorreo> TstEnvioMensaje::rutaCorreo(quint16 puerto)
{
    return std::make_unique<RutaCorreo>(*m_smtp, m_correo, m_estado,
                                        RutaCorreo::Ajustes{m_dir->path(), puerto, {}}, m_avisos,
                                        m_avisos);
}

int TstEnvioMensaje::entradasRegistradas() const
{
    QFile f(registro());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return int(f.readAll().count(" envio el siguiente mensaje a "));
}

void TstEnvioMensaje::correo_data()
{
    QTest::addColumn<QString>("servidorIni");
    QTest::addColumn<QString>("servidor");
    QTest::addColumn<bool>("conClave");
    QTest::addColumn<QString>("errorConexion");
    QTest::addColumn<QString>("errorEnvio");
    QTest::addColumn<QStringList>("llamadas");
    QTest::addColumn<QStringList>("vistos");
    QTest::addColumn<int>("registradas");

    const QString conectar = QStringLiteral("connect smtp.example.org:25 pulsara");
    const QString enviar = QStringLiteral("send a@example.org");
    const QString quit = QStringLiteral("quit");
    const QString preguntada = QStringLiteral("password asked: smtp.example.org pulsara");
    const QString noEnviado = QStringLiteral("panel 0: Mensaje no enviado");
    const QString animar = QStringLiteral("animation on");
    const QString parar = QStringLiteral("animation off");

    QTest::newRow("taken: logged, the panel says sent")
        << QString() << kServidor << false << QString() << QString()
        << QStringList{conectar, enviar, quit}
        << QStringList{animar, QStringLiteral("panel 0: Mensaje enviado"), parar} << 1;
    QTest::newRow("no server or user: nothing goes out")
        << QString() << QString() << false << QString() << QString() << QStringList()
        << QStringList{QStringLiteral(
               "box: Faltan Parametros | Información del Programa. | information")}
        << 0;
    QTest::newRow("unknown host: its own box")
        << QString() << kServidor << false << SmtpClient::kNullRemoteAddress << QString()
        << QStringList{conectar}
        << QStringList{QStringLiteral(
               "box: Servidor no Encontrado | Error de programa. | critical")}
        << 0;
    QTest::newRow("other connection failure: its text")
        << QString() << kServidor << false << QStringLiteral("Connection refused") << QString()
        << QStringList{conectar} << QStringList{QStringLiteral("aviso: Connection refused")} << 0;
    QTest::newRow("recipient refused: the server's reply, closed, not logged")
        << QString() << kServidor << false << QString() << QStringLiteral("550 5.1.1 No such user")
        << QStringList{conectar, enviar, quit}
        << QStringList{animar, QStringLiteral("aviso: 550 5.1.1 No such user"), noEnviado, parar}
        << 0;
    QTest::newRow("port of servidor.ini")
        << QStringLiteral("[servidor]\npuerto=2525\n") << kServidor << false << QString()
        << QString()
        << QStringList{QStringLiteral("connect smtp.example.org:2525 pulsara"), enviar, quit}
        << QStringList{animar, QStringLiteral("panel 0: Mensaje enviado"), parar} << 1;
    QTest::newRow("login refused: the password forgotten, not sent")
        << kSeguro << kServidor << true << SmtpClient::kAuthRefused << QString()
        << QStringList{QStringLiteral("connect smtp.example.org:587 pulsara auth secreto")}
        << QStringList{preguntada, QStringLiteral("aviso: ") + SmtpClient::kAuthRefused,
                       QStringLiteral("password forgotten: smtp.example.org pulsara"), noEnviado}
        << 0;
    QTest::newRow("secure connection failure: not sent")
        << kSeguro << kServidor << true << SmtpClient::kTlsFailed << QString()
        << QStringList{QStringLiteral("connect smtp.example.org:587 pulsara auth secreto")}
        << QStringList{preguntada, QStringLiteral("aviso: ") + SmtpClient::kTlsFailed, noEnviado}
        << 0;
    QTest::newRow("password prompt cancelled: nothing goes out")
        << kSeguro << kServidor << false << QString() << QString() << QStringList()
        << QStringList{preguntada, noEnviado} << 0;
    QTest::newRow("damaged servidor.ini: nothing goes out")
        << QStringLiteral("[servidor]\nseguridad=ssl\n") << kServidor << false << QString()
        << QString() << QStringList()
        << QStringList{QStringLiteral("aviso: El fichero \"servidor.ini\" está dañado"), noEnviado}
        << 0;
}

void TstEnvioMensaje::correo()
{
    QFETCH(QString, servidorIni);
    QFETCH(QString, servidor);
    QFETCH(bool, conClave);
    QFETCH(QString, errorConexion);
    QFETCH(QString, errorEnvio);
    QFETCH(QStringList, llamadas);
    QFETCH(QStringList, vistos);
    QFETCH(int, registradas);

    if (!servidorIni.isEmpty()) {
        QFile ini(m_dir->filePath(QStringLiteral("servidor.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(servidorIni.toLatin1());
    }
    m_estado.servidor = servidor;
    if (conClave)
        m_avisos.claveDada = QStringLiteral("secreto");
    m_guion.errorConexion = errorConexion;
    m_guion.errorEnvio = errorEnvio;
    const auto ruta = rutaCorreo();
    TMensaje mensaje;
    mensaje.setDestinatario(QStringLiteral("a@example.org"));
    mensaje.setMensaje(QStringLiteral("Hola"));

    EnvioMensaje(m_avisos, registro()).enviar(*ruta, mensaje);

    QCOMPARE(m_guion.llamadas, llamadas);
    QCOMPARE(m_avisos.vistos, vistos);
    QCOMPARE(entradasRegistradas(), registradas);
    QVERIFY(!ruta->abierta());
}

void TstEnvioMensaje::registroFallido()
{
    // A folder where the log should be: the write fails after the server took the message.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("mensajes.log")));
    const auto ruta = rutaCorreo();
    TMensaje mensaje;
    mensaje.setDestinatario(QStringLiteral("a@example.org"));
    bool fallo = false;
    try {
        EnvioMensaje(m_avisos, registro()).enviar(*ruta, mensaje);
    } catch (const IoError &) {
        fallo = true;
    }
    QVERIFY(fallo);
    // Closed and still before the error reaches the window; no result in the panel.
    QCOMPARE(m_guion.llamadas.last(), QStringLiteral("quit"));
    QCOMPARE(m_avisos.vistos,
             (QStringList{QStringLiteral("animation on"), QStringLiteral("animation off")}));
}

void TstEnvioMensaje::web_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("errorPost");
    QTest::addColumn<QByteArray>("formulario");
    QTest::addColumn<QString>("aviso");

    QTest::newRow("posted: its notice")
        << QStringLiteral("650123456") << QString()
        << QByteArray("number=650123456&msg=Hola+%26+adi%F3s%0D%0Afin")
        << QStringLiteral("Mensaje Enviado Correctamente");
    QTest::newRow("gateway failure: its notice")
        << QStringLiteral("650123456") << QStringLiteral("Connection refused")
        << QByteArray("number=650123456&msg=Hola+%26+adi%F3s%0D%0Afin")
        << QStringLiteral("No puedo enviar el mensaje");
    QTest::newRow("not nine digits: nothing posted")
        << QStringLiteral("65012345") << QString() << QByteArray()
        << QStringLiteral("Debes de introducir el numero de telefono del movil");
}

void TstEnvioMensaje::web()
{
    QFETCH(QString, numero);
    QFETCH(QString, errorPost);
    QFETCH(QByteArray, formulario);
    QFETCH(QString, aviso);

    const QUrl pasarela(QStringLiteral("http://127.0.0.1:1/sms-cgi/sendsms.pl"));
    QByteArray enviado;
    RutaWeb ruta(pasarela, [&](const QUrl &url, const QByteArray &cuerpo, const QString &tipo) {
        [&] {
            QCOMPARE(url, pasarela);
            QCOMPARE(tipo, QStringLiteral("application/x-www-form-urlencoded"));
        }();
        enviado = cuerpo;
        if (!errorPost.isEmpty())
            throw Error(errorPost);
        return QByteArray("OK");
    });
    TMensaje mensaje;
    mensaje.destinatario = numero;
    mensaje.mensaje = QStringLiteral("Hola & adiós\nfin");

    EnvioMensaje(m_avisos, registro()).enviar(ruta, mensaje);

    QCOMPARE(enviado, formulario);
    // Only the notice: no animation, no panel, no log.
    QCOMPARE(m_avisos.vistos, QStringList{QStringLiteral("aviso: ") + aviso});
    QVERIFY(!QFile::exists(registro()));
}

void TstEnvioMensaje::fabrica()
{
    const FabricaRutas fabrica(
        {*m_smtp, m_correo, m_estado, m_dir->path(), OpcionesEnvio(), m_avisos, m_avisos});
    QVERIFY(dynamic_cast<RutaWeb *>(fabrica.ruta(operadores::Clase::AmenaPolis).get()));
    for (const auto clase :
         {operadores::Clase::MoviStar, operadores::Clase::Airtel, operadores::Clase::Correo})
        QVERIFY(dynamic_cast<RutaCorreo *>(fabrica.ruta(clase).get()));
    QVERIFY(dynamic_cast<RutaCorreo *>(fabrica.rutaAlmacen().get()));
    // The program's own gateway and port unless told otherwise.
    QCOMPARE(OpcionesEnvio().pasarela, OpcionesEnvio::kPasarelaWeb);
    QCOMPARE(OpcionesEnvio().puertoCorreo, quint16(25));
}

QTEST_GUILESS_MAIN(TstEnvioMensaje)
#include "tst_enviomensaje.moc"
