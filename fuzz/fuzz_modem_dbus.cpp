// The modem client's reading of what ModemManager says, against any D-Bus value: each input is
// a signature (ended by a NUL byte) and a body in D-Bus's wire format. libdbus checks the two
// as the bus would; a body it accepts travels to QtDBus over a private peer connection in this
// process, and every reader of the client reads every argument QtDBus hands over. Nothing may
// crash, and every text read must be one short line.
#include "modem/LecturaModem.h"
#include "platform/ShownText.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <dbus/dbus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace pulsara;

namespace
{

const char *const kRuta = "/fuzz";
const char *const kInterfaz = "org.example.pulsara.Fuzz";
const char *const kMiembro = "Valores";

// The header of a little-endian signal carrying a body of the given signature.
class Mensaje
{
public:
    QByteArray bytes;

    void alinear(int n)
    {
        while (bytes.size() % n)
            bytes += '\0';
    }
    void u32(quint32 v)
    {
        alinear(4);
        for (int i = 0; i < 4; ++i)
            bytes += char((v >> (8 * i)) & 0xff);
    }
    void texto(const QByteArray &t)
    {
        u32(quint32(t.size()));
        bytes += t;
        bytes += '\0';
    }
    void firma(const QByteArray &f)
    {
        bytes += char(f.size());
        bytes += f;
        bytes += '\0';
    }
    // One header field: its code and a variant of one basic type.
    void campo(char codigo, char tipo, const QByteArray &valor)
    {
        alinear(8);
        bytes += codigo;
        firma(QByteArray(1, tipo));
        if (tipo == 'g')
            firma(valor);
        else
            texto(valor);
    }

    static QByteArray senal(const QByteArray &firmaCuerpo, const QByteArray &cuerpo)
    {
        Mensaje m;
        m.bytes += 'l';
        m.bytes += char(DBUS_MESSAGE_TYPE_SIGNAL);
        m.bytes += char(DBUS_HEADER_FLAG_NO_REPLY_EXPECTED);
        m.bytes += char(1);
        m.u32(quint32(cuerpo.size()));
        m.u32(1);
        Mensaje campos;
        campos.bytes = QByteArray(16, '\0'); // the fields start 8-aligned after 16 bytes
        campos.campo(DBUS_HEADER_FIELD_PATH, 'o', kRuta);
        campos.campo(DBUS_HEADER_FIELD_INTERFACE, 's', kInterfaz);
        campos.campo(DBUS_HEADER_FIELD_MEMBER, 's', kMiembro);
        if (!firmaCuerpo.isEmpty())
            campos.campo(DBUS_HEADER_FIELD_SIGNATURE, 'g', firmaCuerpo);
        const QByteArray lista = campos.bytes.mid(16);
        m.u32(quint32(lista.size()));
        m.bytes += lista;
        m.alinear(8);
        m.bytes += cuerpo;
        return m.bytes;
    }
};

void corta(const QString &texto)
{
    if (texto.size() > kShownLineChars + 1 || texto.contains(QLatin1Char('\n')))
        abort();
}

// Every reader of the client, on one value.
void leer(const QVariant &valor)
{
    if (const auto lista = lectura_modem::modemsDe(valor)) {
        for (const Modem &m : *lista) {
            corta(m.fabricante);
            corta(m.modelo);
            corta(m.operador);
            if (m.senal < 0 || m.senal > 100)
                abort();
        }
    }
    if (const auto senal = lectura_modem::calidad(valor); senal && (*senal < 0 || *senal > 100))
        abort();
    lectura_modem::texto(valor);
    lectura_modem::natural(valor);
    lectura_modem::entero(valor);
    lectura_modem::ruta(valor);
    if (valor.metaType() == QMetaType::fromType<QDBusVariant>())
        leer(valor.value<QDBusVariant>().variant());
}

class Receptor : public QObject
{
    Q_OBJECT
public:
    int recibidos = 0;

public slots:
    void valores(const QDBusMessage &mensaje)
    {
        for (const QVariant &valor : mensaje.arguments())
            leer(valor);
        ++recibidos;
    }
};

struct Banco {
    QTemporaryDir carpeta;
    std::unique_ptr<QDBusServer> servidor;
    Receptor receptor;
    DBusConnection *emisor = nullptr;
    bool conectado = false;
    int enviados = 0;
};

Banco *banco = nullptr;

void esperar(const std::function<bool()> &hecho, int ms)
{
    const QDeadlineTimer limite(ms);
    // Wakes the wait now and then, should nothing come.
    QTimer despertador;
    despertador.start(50);
    while (!hecho() && !limite.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    banco = new Banco;
    banco->servidor =
        std::make_unique<QDBusServer>(QStringLiteral("unix:dir=") + banco->carpeta.path());
    QObject::connect(banco->servidor.get(), &QDBusServer::newConnection,
                     [](const QDBusConnection &c) {
                         QDBusConnection(c).connect(QString(), QString::fromLatin1(kRuta),
                                                    QString::fromLatin1(kInterfaz),
                                                    QString::fromLatin1(kMiembro), &banco->receptor,
                                                    SLOT(valores(QDBusMessage)));
                         banco->conectado = true;
                     });
    DBusError error;
    dbus_error_init(&error);
    banco->emisor =
        dbus_connection_open_private(banco->servidor->address().toUtf8().constData(), &error);
    if (!banco->emisor)
        abort();
    esperar([] { return banco->conectado; }, 10000);
    if (!banco->conectado)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray entrada(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype fin = entrada.indexOf('\0');
    if (fin < 0 || fin > 255)
        return 0;
    const QByteArray bytes = Mensaje::senal(entrada.left(fin), entrada.mid(fin + 1));
    DBusMessage *mensaje = dbus_message_demarshal(bytes.constData(), int(bytes.size()), nullptr);
    if (!mensaje)
        return 0;
    dbus_connection_send(banco->emisor, mensaje, nullptr);
    dbus_connection_flush(banco->emisor);
    dbus_message_unref(mensaje);
    ++banco->enviados;
    esperar([] { return banco->receptor.recibidos >= banco->enviados; }, 2000);
    // What never arrived (QtDBus refused it) counts as arrived.
    banco->receptor.recibidos = banco->enviados;
    return 0;
}

#include "fuzz_modem_dbus.moc"
