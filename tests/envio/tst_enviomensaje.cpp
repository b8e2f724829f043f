// The single send over its routes, without a window, a server or the network library: the
// mail route's client gets a stand-in transport, the web route a stand-in post, and what the
// user would be shown is recorded.
#include "CoreTestSupport.h"

#include "core/Estado.h"
#include "envio/AvisosEnvio.h"
#include "envio/EnvioMensaje.h"
#include "envio/FabricaRutas.h"
#include "envio/RutaCorreo.h"
#include "envio/RutaMovil.h"
#include "envio/RutaPorDestino.h"
#include "envio/RutaWeb.h"
#include "servidorsms/RutaServidorSms.h"
#include "telefono/RutaTelefono.h"
#include "platform/IoError.h"
#include "platform/SmtpClient.h"
#include "platform/Timing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace pulsara;

// Lets the two enum types be used as QTest data columns, which addColumn and QFETCH in fabrica
// require.
Q_DECLARE_METATYPE(pulsara::archivo_modem::Via)
Q_DECLARE_METATYPE(pulsara::operadores::Clase)

namespace
{

// What the stand-in transport is told to do, and what it was asked.
struct Guion {
    // Empty lets the connection succeed; any text is handed back as the error and connectToHost
    // returns false, so rows can feed the client its own constants such as kNullRemoteAddress or
    // kAuthRefused.
    QString errorConexion;
    // Same rule for send: empty lets the message through, any text becomes the send error and send
    // returns false.
    QString errorEnvio;
    // Reported to the client before the send fails, as a server refusing a recipient does.
    QString destinatarioRechazado;
    // Every call the transport receives, in order; each test compares the whole list, and "quit"
    // only appears when a connected session is closed.
    QStringList llamadas;
};

// Scripted SMTP connection: SmtpClient builds one through the factory given in init, takes each
// answer from the shared Guion and has each call written into its llamadas.
class TransporteFalso : public network::SmtpConnection
{
public:
    // Keeps references only, so the Guion and the client's events object must outlive the
    // transport.
    TransporteFalso(Guion &guion, network::SmtpEvents &eventos) : m_guion(guion), m_eventos(eventos)
    {
    }
    void setTimeouts(const network::SmtpTimeouts &) override {}
    bool connectToHost(const QString &host, quint16 port, const QString &userId,
                       const network::SmtpConnectionSettings &ajustes, QString &error) override
    {
        // Records host, port and user, plus " auth <password>" only when the settings ask to
        // authenticate, e.g. "connect smtp.example.org:587 pulsara auth secreto" in the secure
        // rows.
        m_guion.llamadas.append(QStringLiteral("connect %1:%2 %3%4")
                                    .arg(host)
                                    .arg(port)
                                    .arg(userId)
                                    .arg(ajustes.authenticate
                                             ? QStringLiteral(" auth ") + ajustes.password
                                             : QString()));
        error = m_guion.errorConexion;
        // The connected flag follows the script, so a refused connection never produces a "quit"
        // line later.
        m_conectado = error.isEmpty();
        return m_conectado;
    }
    bool isConnected() const override { return m_conectado; }
    bool send(const PostMessage &mensaje, QString &error) override
    {
        m_guion.llamadas.append(QStringLiteral("send ") + mensaje.toAddress.join(QLatin1Char(',')));
        // The event is raised before the error is returned, so the client hears of the refused
        // recipient before it sees the send fail.
        if (!m_guion.destinatarioRechazado.isEmpty())
            m_eventos.onRecipientNotFound(m_guion.destinatarioRechazado);
        error = m_guion.errorEnvio;
        return error.isEmpty();
    }
    bool disconnectFromHost(QString &) override
    {
        // Only a session that did connect logs "quit"; that is why the failed-connection rows
        // expect the connect line alone.
        if (m_conectado)
            m_guion.llamadas.append(QStringLiteral("quit"));
        m_conectado = false;
        // Always reports success, so closing never adds a notice of its own.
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
    // Each entry carries its kind as a prefix ("aviso:", "box:", "panel N:", "animation",
    // "password"), so one list keeps the relative order of every kind of feedback.
    QStringList vistos;
    // The answer to a password prompt; left empty it acts as a cancelled prompt, as in the
    // "password prompt cancelled" row.
    std::optional<QString> claveDada;

    void aviso(const QString &texto) override
    {
        // A damaged file's notice goes on with what is wrong in it: only its start is kept.
        static const QString danado = QStringLiteral("El fichero \"servidor.ini\" está dañado");
        // A notice starting with the damaged-file text and followed by details is stored as that
        // prefix only, so the row need not spell out the details.
        vistos.append(QStringLiteral("aviso: ") + (texto.startsWith(danado) ? danado : texto));
    }
    void caja(const QString &texto, const QString &titulo, Icono icono) override
    {
        // Indexed by the Icono's integer value, so the names line up only while its values are 0,
        // 1 and 2 in this order.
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
        // Recorded before answering, so the prompt shows in vistos even when claveDada is empty;
        // the bool argument is ignored.
        vistos.append(QStringLiteral("password asked: %1 %2").arg(servidor, login));
        return claveDada;
    }
    void claveRechazada(const QString &servidor, const QString &login) override
    {
        vistos.append(QStringLiteral("password forgotten: %1 %2").arg(servidor, login));
    }
};

// A route that writes what it is asked into a shared list and answers by the message's
// text: "r" refused, "f" refused and closed (the modem gone), anything else taken.
class RutaApuntada : public Ruta
{
public:
    // seAbre decides whether abrir leaves the route open, so a row can have a modem that fails to
    // open.
    RutaApuntada(QString nombre, QStringList &apuntes, bool seAbre)
        : m_nombre(std::move(nombre)), m_apuntes(apuntes), m_seAbre(seAbre)
    {
    }
    void abrir() override
    {
        m_apuntes.append(m_nombre + QStringLiteral(" open"));
        m_abierta = m_seAbre;
    }
    bool abierta() const override { return m_abierta; }
    Entrega entregar(const TMensaje &m) override
    {
        // Written as "<name> <recipient>" before any decision, so refused messages are recorded
        // too.
        m_apuntes.append(m_nombre + QStringLiteral(" ") + m.destinatario);
        // "f" also marks the route closed, so the caller's next abierta() check ends the batch.
        if (m.mensaje == QLatin1String("f"))
            m_abierta = false;
        // Both "r" and "f" are refusals carrying the text "no"; any other text is accepted with
        // empty text.
        if (m.mensaje == QLatin1String("r") || m.mensaje == QLatin1String("f"))
            return {false, QStringLiteral("no")};
        return {true, {}};
    }
    void cerrar() override
    {
        m_apuntes.append(m_nombre + QStringLiteral(" close"));
        m_abierta = false;
    }

private:
    QString m_nombre;
    // Both routes of a row write into the same list, so their interleaving with each other can be
    // compared.
    QStringList &m_apuntes;
    bool m_seAbre;
    // Closed until abrir runs with seAbre true, and again after cerrar or an "f" message.
    bool m_abierta = false;
};

// The host every row expects in the connect line and in the password prompt; init puts it into the
// state.
const QString kServidor = QStringLiteral("smtp.example.org");
// servidor.ini turning on STARTTLS and authentication; the rows using it expect port 587 and a
// password prompt instead of port 25.
const QString kSeguro = QStringLiteral("[servidor]\nseguridad=starttls\nautenticacion=true\n");

} // namespace

// init rebuilds every member before each row, so the script, state, recorded feedback and
// temporary directory never carry over between rows.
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
    void fabrica_data();
    void fabrica();
    void fabricaClaveDelServidor();
    void porDestino_data();
    void porDestino();

private:
    // The mail route over the stand-in transport, with the account of the shared state.
    std::unique_ptr<RutaCorreo> rutaCorreo(quint16 puerto = RutaCorreo::kPuertoSmtp);
    // Lies in the per-test temporary directory, so each row starts without a log.
    QString registro() const { return m_dir->filePath(QStringLiteral("mensajes.log")); }
    int entradasRegistradas() const;

    // Per-test directory that holds servidor.ini when a row writes one, and mensajes.log.
    std::unique_ptr<QTemporaryDir> m_dir;
    Guion m_guion;
    // Recreated in init; its factory lambda builds a TransporteFalso bound to m_guion and to the
    // events object the client passes in.
    std::unique_ptr<SmtpClient> m_smtp;
    PostMessage m_correo;
    Estado m_estado;
    AvisosGrabados m_avisos;
    // Default clients, only handed to FabricaRutas in the factory tests.
    ClienteModem m_clienteModem;
    ClienteTelefono m_clienteTelefono;
};

void TstEnvioMensaje::initTestCase()
{
    test::prepareCoreApplication();
}

// The factory captures this and reads m_guion when called, so rows that set m_guion after init
// still steer the transport.
void TstEnvioMensaje::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_guion = Guion();
    m_smtp = std::make_unique<SmtpClient>([this](network::SmtpEvents &eventos) {
        return std::make_unique<TransporteFalso>(m_guion, eventos);
    });
    m_correo = PostMessage();
    m_estado = Estado();
    // Server, user and sender filled in so the mail route can send; the "no server or user" row
    // clears servidor afterwards.
    m_estado.servidor = kServidor;
    m_estado.usuario = QStringLiteral("pulsara");
    m_estado.correo_remitente = QStringLiteral("jose@example.org");
    m_avisos = AvisosGrabados();
}

std::unique_ptr<RutaCorreo> TstEnvioMensaje::rutaCorreo(quint16 puerto)
{
    // Directory, port, an empty third setting and a timing scale of 0.01; m_avisos is passed
    // twice, once for notices and once for passwords.
    return std::make_unique<RutaCorreo>(
        *m_smtp, m_correo, m_estado,
        RutaCorreo::Ajustes{m_dir->path(), puerto, {}, timing::Scale(0.01)}, m_avisos, m_avisos);
}

int TstEnvioMensaje::entradasRegistradas() const
{
    // A log that cannot be opened, such as one never written, counts as zero entries.
    QFile f(registro());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // One entry per occurrence of the phrase each logged message carries.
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

    // Port 25 is what the client uses when no servidor.ini names a port.
    const QString conectar = QStringLiteral("connect smtp.example.org:25 pulsara");
    const QString enviar = QStringLiteral("send a@example.org");
    const QString quit = QStringLiteral("quit");
    const QString preguntada = QStringLiteral("password asked: smtp.example.org pulsara");
    const QString noEnviado = QStringLiteral("panel 0: Mensaje no enviado");
    const QString animar = QStringLiteral("animation on");
    const QString parar = QStringLiteral("animation off");

    // In these rows the animation lines appear only where the connection succeeded, wrapping the
    // panel result.
    QTest::newRow("taken: logged, the panel says sent")
        << QString() << kServidor << false << QString() << QString()
        << QStringList{conectar, enviar, quit}
        << QStringList{animar, QStringLiteral("panel 0: Mensaje enviado"), parar} << 1;
    // An empty server gives an information box only: no connection, no animation, no panel.
    QTest::newRow("no server or user: nothing goes out")
        << QString() << QString() << false << QString() << QString() << QStringList()
        << QStringList{QStringLiteral(
               "box: Faltan Parametros | Información del Programa. | information")}
        << 0;
    // The client's null-address text becomes a critical box, not a plain notice.
    QTest::newRow("unknown host: its own box")
        << QString() << kServidor << false << SmtpClient::kNullRemoteAddress << QString()
        << QStringList{conectar}
        << QStringList{QStringLiteral(
               "box: Servidor no Encontrado | Error de programa. | critical")}
        << 0;
    QTest::newRow("other connection failure: its text")
        << QString() << kServidor << false << QStringLiteral("Connection refused") << QString()
        << QStringList{conectar} << QStringList{QStringLiteral("aviso: Connection refused")} << 0;
    // A send failure still closes the session with "quit", shows the server's reply, then the
    // panel, and logs nothing.
    QTest::newRow("recipient refused: the server's reply, closed, not logged")
        << QString() << kServidor << false << QString() << QStringLiteral("550 5.1.1 No such user")
        << QStringList{conectar, enviar, quit}
        << QStringList{animar, QStringLiteral("aviso: 550 5.1.1 No such user"), noEnviado, parar}
        << 0;
    // A port in servidor.ini replaces 25 in the connect line.
    QTest::newRow("port of servidor.ini")
        << QStringLiteral("[servidor]\npuerto=2525\n") << kServidor << false << QString()
        << QString()
        << QStringList{QStringLiteral("connect smtp.example.org:2525 pulsara"), enviar, quit}
        << QStringList{animar, QStringLiteral("panel 0: Mensaje enviado"), parar} << 1;
    // Order: prompt, refusal notice, the password forgotten, then the panel; no connection comes
    // up, so no animation.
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
    // conClave false leaves claveDada empty, so the prompt counts as cancelled and no connection
    // is tried.
    QTest::newRow("password prompt cancelled: nothing goes out")
        << kSeguro << kServidor << false << QString() << QString() << QStringList()
        << QStringList{preguntada, noEnviado} << 0;
    // An unrecognised security value is reported as a damaged file before anything is sent.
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

    // Rows without INI text leave the directory empty, so defaults apply.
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

    // Whoever sends hears of the acceptance before the log line is written.
    int registradasAlAceptar = -1;
    // The callback counts log entries when the route accepts; 0 proves the log line is written
    // after it, and -1 stays only if it never ran.
    const bool aceptado = EnvioMensaje(m_avisos, registro()).enviar(*ruta, mensaje, [&] {
        registradasAlAceptar = entradasRegistradas();
    });

    // A message counts as accepted exactly when it was logged once.
    QCOMPARE(aceptado, registradas == 1);
    QCOMPARE(registradasAlAceptar, aceptado ? 0 : -1);
    QCOMPARE(m_guion.llamadas, llamadas);
    QCOMPARE(m_avisos.vistos, vistos);
    QCOMPARE(entradasRegistradas(), registradas);
    // Every outcome leaves the route closed.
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
        // Sent without a callback; the IoError must reach the caller instead of becoming a notice.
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
    // Eight digits are refused before posting, so enviado stays empty and matches the empty
    // column.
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

    // Never contacted: the posting is done by the lambda below.
    const QUrl pasarela(QStringLiteral("http://127.0.0.1:1/sms-cgi/sendsms.pl"));
    QByteArray enviado;
    RutaWeb ruta(pasarela, [&](const QUrl &url, const QByteArray &cuerpo, const QString &tipo) {
        // QCOMPARE returns from its enclosing function on failure, so it sits in an immediately
        // called void lambda while the outer one still returns a QByteArray.
        [&] {
            QCOMPARE(url, pasarela);
            QCOMPARE(tipo, QStringLiteral("application/x-www-form-urlencoded"));
        }();
        enviado = cuerpo;
        // Thrown to act as a failed gateway; the route turns it into the failure notice.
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
    // The web route writes no log in any row.
    QVERIFY(!QFile::exists(registro()));
}

// The route each way of "modem.ini" makes for each operator, single send and batch; no bus and
// no server is reached by making them.
void TstEnvioMensaje::fabrica_data()
{
    using archivo_modem::Via;
    using operadores::Clase;
    QTest::addColumn<Via>("via");
    QTest::addColumn<Clase>("clase");
    QTest::addColumn<QString>("ruta");
    QTest::addColumn<QString>("lote");
    // The second member of each pair is the expected route name and the row's label.
    const QList<std::pair<Via, QString>> vias{{Via::Pasarela, QStringLiteral("pasarela")},
                                              {Via::Modem, QStringLiteral("modem")},
                                              {Via::Telefono, QStringLiteral("telefono")},
                                              {Via::ServidorSms, QStringLiteral("servidor")}};
    const QList<std::pair<Clase, const char *>> clases{{Clase::MoviStar, "MoviStar"},
                                                       {Clase::Airtel, "Airtel"},
                                                       {Clase::AmenaPolis, "AmenaPolis"},
                                                       {Clase::Correo, "Sin Compañia"}};
    // Expected route: Pasarela or a mail-address class gives "correo", turned into "web" for
    // AmenaPolis; other ways give their own name. E.g. Pasarela with AmenaPolis gives "web", Modem
    // with AmenaPolis gives "modem", Telefono with the mail class gives "correo".
    for (const auto &[via, nombreVia] : vias)
        for (const auto &[clase, nombreClase] : clases) {
            // "Sin Compañia" is an e-mail address: it always goes by mail.
            QString ruta = via == Via::Pasarela || clase == Clase::Correo ? QStringLiteral("correo")
                                                                          : nombreVia;
            if (ruta == QLatin1String("correo") && clase == Clase::AmenaPolis)
                ruta = QStringLiteral("web");
            // Batches go by mail with Pasarela and through the per-recipient route with any other
            // way.
            const QString lote =
                via == Via::Pasarela ? QStringLiteral("correo") : QStringLiteral("por destino");
            // Rows are named like "modem, Airtel".
            QTest::addRow("%s, %s", qPrintable(nombreVia), nombreClase)
                << via << clase << ruta << lote;
        }
}

void TstEnvioMensaje::fabrica()
{
    QFETCH(archivo_modem::Via, via);
    QFETCH(operadores::Clase, clase);
    QFETCH(QString, ruta);
    QFETCH(QString, lote);
    archivo_modem::Ajustes modem;
    modem.via = via;
    // Built from settings and clients only; the final check shows that building it raises no
    // feedback.
    const FabricaRutas fabrica({*m_smtp, m_correo, m_estado, m_dir->path(), OpcionesEnvio(),
                                m_avisos, m_avisos, m_clienteModem, modem, m_clienteTelefono,
                                archivo_servidor_sms::Ajustes()});
    // Names a route by its concrete type; a null pointer or any other type gives "otra".
    auto tipo = [](const Ruta *r) {
        return dynamic_cast<const RutaCorreo *>(r)        ? QStringLiteral("correo")
               : dynamic_cast<const RutaWeb *>(r)         ? QStringLiteral("web")
               : dynamic_cast<const RutaMovil *>(r)       ? QStringLiteral("modem")
               : dynamic_cast<const RutaTelefono *>(r)    ? QStringLiteral("telefono")
               : dynamic_cast<const RutaServidorSms *>(r) ? QStringLiteral("servidor")
               : dynamic_cast<const RutaPorDestino *>(r)  ? QStringLiteral("por destino")
                                                          : QStringLiteral("otra");
    };
    QCOMPARE(tipo(fabrica.ruta(clase).get()), ruta);
    QCOMPARE(tipo(fabrica.rutaAlmacen().get()), lote);
    // Making routes shows nothing to the user.
    QCOMPARE(m_avisos.vistos, QStringList());
}

// The server's password is asked under the server's address, which no mail server's name can
// be, and forgotten under it when the server refuses it.
void TstEnvioMensaje::fabricaClaveDelServidor()
{
    archivo_modem::Ajustes modem;
    modem.via = archivo_modem::Via::ServidorSms;
    archivo_servidor_sms::Ajustes servidor;
    servidor.usuario = QStringLiteral("oficina");
    const FabricaRutas fabrica({*m_smtp, m_correo, m_estado, m_dir->path(), OpcionesEnvio(),
                                m_avisos, m_avisos, m_clienteModem, modem, m_clienteTelefono,
                                servidor});
    // The password prompt is cancelled, so opening the route must leave it closed.
    m_avisos.claveDada = std::nullopt;
    const std::unique_ptr<Ruta> ruta = fabrica.ruta(operadores::Clase::Airtel);
    ruta->abrir();
    QVERIFY(!ruta->abierta());
    // The prompt names the server's default address and the configured user, not a mail server's
    // name.
    QCOMPARE(m_avisos.vistos,
             QStringList{QStringLiteral("password asked: "
                                        "http://localhost:13013/cgi-bin/sendsms oficina")});
    // The key used to store the password equals the server's address.
    QCOMPARE(archivo_servidor_sms::servidorClave(servidor), servidor.direccion);
}

// The batch's route with a modem: each recipient by its own route, each route opened when
// first needed, and the whole route closed when one cannot go on.
void TstEnvioMensaje::porDestino_data()
{
    // Each recipient, and after a bar what its route does with it.
    QTest::addColumn<QStringList>("destinatarios");
    // Whether the "modem" route opens when asked.
    QTest::addColumn<bool>("modemSeAbre");
    QTest::addColumn<QStringList>("aceptados");
    QTest::addColumn<QStringList>("apuntes");
    const QString movi = QStringLiteral("600123456@correo.movistar.net");
    const QString air = QStringLiteral("a607123456@airtelmail.es");
    const QString ana = QStringLiteral("ana@example.org");
    const QString roto = QStringLiteral("rota@example.org");
    const QString ido = QStringLiteral("600999999@correo.movistar.net");
    // Numbers at the mobile mail domains go to the modem, other addresses by mail; each inner
    // route is opened at its first recipient and both are closed at the end, modem first.
    QTest::newRow("numbers by the modem, mail by mail")
        << QStringList{movi, ana, air} << true << QStringList{movi, ana, air}
        << QStringList{"modem open",   "modem " + movi, "mail open", "mail " + ana,
                       "modem " + air, "modem close",   "mail close"};
    // A refused message ("r") leaves the route open, so the batch goes on and ends with a normal
    // close.
    QTest::newRow("mail alone never opens the modem")
        << QStringList{ana, roto + "|r"} << false << QStringList{ana}
        << QStringList{"mail open", "mail " + ana, "mail " + roto, "mail close"};
    // A modem that fails to open closes the whole route: mail is closed and the remaining Airtel
    // recipient is never tried.
    QTest::newRow("a modem that cannot open stops the batch")
        << QStringList{ana, movi, air} << false << QStringList{ana}
        << QStringList{"mail open", "mail " + ana, "modem open", "mail close"};
    // "f" drops the modem; the batch stops there, and no close lines are expected, since mail
    // never opened and the modem is not closed again.
    QTest::newRow("a modem gone mid-batch stops it")
        << QStringList{movi, ido + "|f", air, ana} << true << QStringList{movi}
        << QStringList{"modem open", "modem " + movi, "modem " + ido};
}

void TstEnvioMensaje::porDestino()
{
    QFETCH(QStringList, destinatarios);
    QFETCH(bool, modemSeAbre);
    QFETCH(QStringList, aceptados);
    QFETCH(QStringList, apuntes);
    QStringList hechos;
    RutaPorDestino ruta(
        std::make_unique<RutaApuntada>(QStringLiteral("modem"), hechos, modemSeAbre),
        std::make_unique<RutaApuntada>(QStringLiteral("mail"), hechos, true));
    // Opening the per-recipient route opens neither inner route yet.
    ruta.abrir();
    QVERIFY(hechos.isEmpty());
    QStringList tomados;
    // As the batch goes: message after message while the route is open.
    for (const QString &d : destinatarios) {
        // Stops as soon as the route reports itself closed, as a real batch would.
        if (!ruta.abierta())
            break;
        TMensaje m;
        // The text before the bar is the recipient and the text after it is the message; without a
        // bar the message is empty.
        m.setDestinatario(d.section(QLatin1Char('|'), 0, 0));
        m.setMensaje(d.section(QLatin1Char('|'), 1));
        if (ruta.entregar(m).aceptada)
            tomados.append(m.destinatario);
    }
    ruta.cerrar();
    QVERIFY(!ruta.abierta());
    QCOMPARE(tomados, aceptados);
    // Compared as joined strings so a mismatch prints both whole sequences.
    QCOMPARE(hechos.join(QLatin1Char('|')), apuntes.join(QLatin1Char('|')));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstEnvioMensaje)
#include "tst_enviomensaje.moc"
