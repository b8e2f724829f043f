#include "telefono/ClienteTelefono.h"

#include "platform/LecturaBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace pulsara
{

const QString ClienteTelefono::kServicio = QStringLiteral("org.kde.kdeconnect");
const QString ClienteTelefono::kPluginSms = QStringLiteral("kdeconnect_sms");

const QString ClienteTelefono::kSinServicio = QStringLiteral("KDE Connect no está en marcha");
const QString ClienteTelefono::kSinTelefono =
    QStringLiteral("No hay ningún teléfono enlazado con KDE Connect");
const QString ClienteTelefono::kNoEncontrado =
    QStringLiteral("El teléfono elegido ya no está enlazado con KDE Connect");
const QString ClienteTelefono::kNoAlcanzable =
    QStringLiteral("El teléfono \"%1\" no está accesible para KDE Connect: comprueba que está "
                   "encendido y en la misma red que el ordenador");
const QString ClienteTelefono::kSinSms =
    QStringLiteral("El complemento de SMS de KDE Connect está desactivado para el teléfono "
                   "\"%1\"");
const QString ClienteTelefono::kRechazado =
    QStringLiteral("KDE Connect no ha aceptado el mensaje: %1");
const QString ClienteTelefono::kSinRespuesta = QStringLiteral("KDE Connect no responde");
const QString ClienteTelefono::kDetenido = QStringLiteral("Envío detenido");

namespace
{

using Tipo = ErrorTelefono::Tipo;
namespace lb = lectura_bus;

const QString kRaiz = QStringLiteral("/modules/kdeconnect");
const QString kIfDemonio = QStringLiteral("org.kde.kdeconnect.daemon");
const QString kIfDispositivo = QStringLiteral("org.kde.kdeconnect.device");
const QString kIfSms = QStringLiteral("org.kde.kdeconnect.device.sms");
const QString kPropiedades = QStringLiteral("org.freedesktop.DBus.Properties");

constexpr int kCapacidadId = 128;
constexpr int kCapacidadNombre = 60;
constexpr int kCapacidadMotivo = 200;
// The SIM the phone sends from when it is not told.
constexpr qint64 kSimPorDefecto = -1;

QDBusConnection bus()
{
    return QDBusConnection::sessionBus();
}

QString rutaDispositivo(const QString &id)
{
    return kRaiz + QStringLiteral("/devices/") + id;
}

QDBusMessage metodo(const QString &ruta, const QString &interfaz, const QString &nombre)
{
    QDBusMessage m =
        QDBusMessage::createMethodCall(ClienteTelefono::kServicio, ruta, interfaz, nombre);
    // A daemon that is not running is told so, never started behind the user's back.
    m.setAutoStartService(false);
    return m;
}

// The calls of one operation of the client: all of them within one time limit, all cut by
// one stop. A stop that went with its owner in the middle of a call counts as given.
class Llamadas
{
public:
    Llamadas(int ms, const Parada *parada)
        : m_limite(std::max(ms, 1)), m_dada(parada != nullptr), m_parada(parada)
    {
    }

    void comprobar() const
    {
        if (m_dada && (!m_parada || m_parada->detenida()))
            throw ErrorTelefono(Tipo::Detenido, ClienteTelefono::kDetenido);
    }

    // The answer to the call. A stop, a missing bus or daemon and a call unanswered in time
    // throw; any other error is the caller's to read.
    QDBusMessage llamar(const QDBusMessage &mensaje)
    {
        comprobar();
        if (!bus().isConnected())
            throw ErrorTelefono(Tipo::SinServicio, ClienteTelefono::kSinServicio);
        if (m_limite.hasExpired())
            throw ErrorTelefono(Tipo::SinRespuesta, ClienteTelefono::kSinRespuesta);
        const int ms = int(std::clamp<qint64>(m_limite.remainingTime(), 1, INT_MAX - 1000));
        QDBusPendingCallWatcher vigia(bus().asyncCall(mensaje, ms));
        if (!vigia.isFinished()) {
            QEventLoop bucle;
            QObject::connect(&vigia, &QDBusPendingCallWatcher::finished, &bucle, &QEventLoop::quit);
            if (m_parada)
                QObject::connect(m_parada.data(), &Parada::cortar, &bucle, &QEventLoop::quit);
            // The call's own time-out answers it; this is only a second guard.
            QTimer::singleShot(ms + 1000, &bucle, &QEventLoop::quit);
            bucle.exec();
        }
        comprobar();
        if (!vigia.isFinished())
            throw ErrorTelefono(Tipo::SinRespuesta, ClienteTelefono::kSinRespuesta);
        const QDBusMessage respuesta = vigia.reply();
        if (respuesta.type() == QDBusMessage::ErrorMessage) {
            const QDBusError error(respuesta);
            // With no start asked for, the bus says a missing daemon this way.
            if (error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                throw ErrorTelefono(Tipo::SinServicio, ClienteTelefono::kSinServicio);
            if (lectura_bus::servicioAusente(error))
                throw ErrorTelefono(Tipo::SinServicio, ClienteTelefono::kSinServicio);
            if (lectura_bus::sinRespuesta(error))
                throw ErrorTelefono(Tipo::SinRespuesta, ClienteTelefono::kSinRespuesta);
        }
        return respuesta;
    }

private:
    QDeadlineTimer m_limite;
    bool m_dada;
    QPointer<const Parada> m_parada;
};

// A paired device and the kind of device it says it is.
struct Dispositivo {
    Telefono telefono;
    QString tipo;
};

// KDE Connect's "desktop", "laptop" and "tv" are no phones; "smartphone", "phone", "tablet",
// or a kind not told, may be.
bool puedeSerTelefono(const Dispositivo &d)
{
    static const QStringList kOtros{QStringLiteral("desktop"), QStringLiteral("laptop"),
                                    QStringLiteral("tv")};
    return !kOtros.contains(d.tipo);
}

bool valeParaSms(const Dispositivo &d)
{
    return d.telefono.sms || (!d.telefono.alcanzable && puedeSerTelefono(d));
}

// A device as the daemon tells of it now; nothing when it is not there, or not paired. A
// property that cannot be read is unknown.
std::optional<Dispositivo> dispositivo(Llamadas &llamadas, const QString &id)
{
    QDBusMessage leer = metodo(rutaDispositivo(id), kPropiedades, QStringLiteral("GetAll"));
    leer << kIfDispositivo;
    const std::optional<QVariant> todas = lb::unico(llamadas.llamar(leer));
    if (!todas)
        return std::nullopt;
    const QVariantMap p = lb::propiedades(*todas).value_or(QVariantMap());
    const std::optional<bool> enlazado = lb::booleano(p.value(QStringLiteral("isTrusted")));
    if (enlazado && !*enlazado)
        return std::nullopt;
    Dispositivo d;
    d.telefono.id = id;
    d.telefono.nombre = lb::unaLinea(lb::texto(p.value(QStringLiteral("name"))).value_or(QString()),
                                     kCapacidadNombre);
    if (d.telefono.nombre.isEmpty())
        d.telefono.nombre = id;
    d.telefono.alcanzable = lb::booleano(p.value(QStringLiteral("isReachable"))).value_or(false);
    d.tipo = lb::texto(p.value(QStringLiteral("type"))).value_or(QString());
    if (d.telefono.alcanzable) {
        QDBusMessage plugin =
            metodo(rutaDispositivo(id), kIfDispositivo, QStringLiteral("hasPlugin"));
        plugin << ClienteTelefono::kPluginSms;
        const std::optional<QVariant> tiene = lb::unico(llamadas.llamar(plugin));
        d.telefono.sms = tiene && lb::booleano(*tiene).value_or(false);
    }
    return d;
}

// Every paired device, read one by one. A device the daemon tells of in a shape that cannot
// be read, or that went meanwhile, is left out.
QList<Dispositivo> enlazados(Llamadas &llamadas)
{
    QDBusMessage lista = metodo(kRaiz, kIfDemonio, QStringLiteral("devices"));
    // Connected or not (onlyReachable), paired only (onlyPaired).
    lista << false << true;
    const std::optional<QVariant> valor = lb::unico(llamadas.llamar(lista));
    const QStringList ids = valor ? lb::textos(*valor).value_or(QStringList()) : QStringList();

    QList<Dispositivo> dispositivos;
    for (const QString &id : ids)
        if (ClienteTelefono::idValido(id))
            if (const std::optional<Dispositivo> d = dispositivo(llamadas, id))
                dispositivos.append(*d);
    return dispositivos;
}

// Why a phone that could send cannot any more.
std::optional<ErrorTelefono> noPuede(const std::optional<Dispositivo> &d)
{
    if (!d)
        return ErrorTelefono(Tipo::NoEncontrado, ClienteTelefono::kNoEncontrado);
    if (!d->telefono.alcanzable)
        return ErrorTelefono(Tipo::NoAlcanzable,
                             ClienteTelefono::kNoAlcanzable.arg(d->telefono.nombre));
    if (!d->telefono.sms)
        return ErrorTelefono(Tipo::SinSms, ClienteTelefono::kSinSms.arg(d->telefono.nombre));
    return std::nullopt;
}

} // namespace

bool ClienteTelefono::idValido(const QString &id)
{
    if (id.isEmpty() || id.size() > kCapacidadId)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
}

QList<Telefono> ClienteTelefono::telefonos(const Parada *parada) const
{
    Llamadas llamadas(m_tiempos.llamadaMs, parada);
    QList<Telefono> lista;
    for (const Dispositivo &d : enlazados(llamadas))
        if (valeParaSms(d))
            lista.append(d.telefono);
    return lista;
}

Telefono ClienteTelefono::elegir(const QString &id, const Parada *parada) const
{
    Llamadas llamadas(m_tiempos.llamadaMs, parada);
    const QList<Dispositivo> todos = enlazados(llamadas);
    auto buscar = [&todos](auto condicion) {
        return std::find_if(todos.cbegin(), todos.cend(), condicion);
    };
    auto it = todos.cend();
    if (!id.isEmpty()) {
        it = buscar([&id](const Dispositivo &d) { return d.telefono.id == id; });
        if (it == todos.cend())
            throw ErrorTelefono(todos.isEmpty() ? Tipo::SinTelefono : Tipo::NoEncontrado,
                                todos.isEmpty() ? kSinTelefono : kNoEncontrado);
    } else {
        it = buscar([](const Dispositivo &d) { return d.telefono.alcanzable && d.telefono.sms; });
        if (it == todos.cend())
            it = buscar(puedeSerTelefono);
        if (it == todos.cend())
            throw ErrorTelefono(Tipo::SinTelefono, kSinTelefono);
    }
    if (const std::optional<ErrorTelefono> error = noPuede(*it))
        throw *error;
    return it->telefono;
}

void ClienteTelefono::enviar(const Telefono &telefono, const QString &numero, const QString &texto,
                             const Parada *parada) const
{
    Llamadas llamadas(m_tiempos.llamadaMs, parada);
    if (!idValido(telefono.id))
        throw ErrorTelefono(Tipo::NoEncontrado, kNoEncontrado);
    // sendSms(av addresses, s textMessage, av attachmentUrls, x subID): each address a
    // variant holding a structure of one string.
    QDBusArgument direccion;
    direccion.beginStructure();
    direccion << numero;
    direccion.endStructure();
    QDBusMessage sms = metodo(rutaDispositivo(telefono.id) + QStringLiteral("/sms"), kIfSms,
                              QStringLiteral("sendSms"));
    sms << QVariantList{QVariant::fromValue(direccion)} << texto << QVariantList()
        << QVariant::fromValue(kSimPorDefecto);
    const QDBusMessage respuesta = llamadas.llamar(sms);
    if (respuesta.type() != QDBusMessage::ErrorMessage)
        return;
    const QDBusError error(respuesta);
    // The plugin's object goes when the phone leaves or its plugin is turned off: what the
    // daemon tells of the phone now says which.
    if (error.type() == QDBusError::UnknownObject || error.type() == QDBusError::UnknownMethod ||
        error.type() == QDBusError::UnknownInterface)
        if (const std::optional<ErrorTelefono> ido = noPuede(dispositivo(llamadas, telefono.id)))
            throw *ido;
    const QString motivo = lb::unaLinea(error.message(), kCapacidadMotivo);
    throw ErrorTelefono(
        Tipo::Rechazado,
        kRechazado.arg(motivo.isEmpty() ? lb::unaLinea(error.name(), kCapacidadMotivo) : motivo));
}

} // namespace pulsara
