#include "modem/ClienteModem.h"

#include "modem/LecturaModem.h"
#include "platform/LecturaBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <functional>

namespace pulsara
{

const QString ClienteModem::kServicio = QStringLiteral("org.freedesktop.ModemManager1");
const QString ClienteModem::kRaiz = QStringLiteral("/org/freedesktop/ModemManager1");

const QString ClienteModem::kSinServicio =
    QStringLiteral("No se encuentra el servicio de módems (ModemManager)");
const QString ClienteModem::kSinModem = QStringLiteral("No hay ningún módem conectado");
const QString ClienteModem::kNoEncontrado =
    QStringLiteral("El módem elegido en Utilidades, Vía de envío no está conectado");
const QString ClienteModem::kSinSim = QStringLiteral("El módem no tiene tarjeta SIM");
const QString ClienteModem::kBloqueado =
    QStringLiteral("La tarjeta SIM del módem está bloqueada: falta el PIN");
const QString ClienteModem::kSinCobertura = QStringLiteral("El módem no tiene cobertura");
const QString ClienteModem::kSinMensajeria =
    QStringLiteral("El módem no puede enviar mensajes SMS");
const QString ClienteModem::kRechazado = QStringLiteral("El módem no ha enviado el mensaje: %1");
const QString ClienteModem::kNoEnviado = QStringLiteral("El módem no ha enviado el mensaje");
const QString ClienteModem::kDesaparecido =
    QStringLiteral("El módem se ha desconectado durante el envío");
const QString ClienteModem::kSinRespuesta = QStringLiteral("El módem no responde");
const QString ClienteModem::kDetenido = QStringLiteral("Envío detenido");

QString textoEstado(EstadoModem estado)
{
    switch (estado) {
    case EstadoModem::SinSim:
        return QStringLiteral("Sin SIM");
    case EstadoModem::BloqueadoPin:
        return QStringLiteral("Bloqueado por PIN");
    case EstadoModem::SinCobertura:
        break;
    case EstadoModem::Listo:
        return QStringLiteral("Listo");
    }
    return QStringLiteral("Sin cobertura");
}

namespace
{

const QString kObjetos = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kPropiedades = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIfMensajeria = QStringLiteral("org.freedesktop.ModemManager1.Modem.Messaging");
const QString kIfSms = QStringLiteral("org.freedesktop.ModemManager1.Sms");

// ModemManager's MMModemState.
constexpr int kModemFallido = -1;
constexpr int kModemBloqueado = 2;
constexpr int kModemRegistrado = 8; // and every state above: disconnecting, connecting, connected
// MMModemStateFailedReason.
constexpr uint kFalloSinSim = 2;
constexpr uint kFalloErrorSim = 3;
// MMSmsState.
constexpr uint kSmsGuardado = 1;
constexpr uint kSmsEnviando = 4;
constexpr uint kSmsEnviado = 5;

QDBusConnection bus()
{
    return QDBusConnection::systemBus();
}

// Waits in a local event loop until the pending call has its answer (its own time-out
// bounds it) or `despertar` is called. Given a stop, it waits no more once that is stopped.
class Espera : public QObject
{
public:
    explicit Espera(const Parada *parada = nullptr)
    {
        if (!parada)
            return;
        m_cortar = parada->detenida();
        connect(parada, &Parada::cortar, this, [this] {
            m_cortar = true;
            despertar();
        });
    }

    // Returns when woken, when the time is up, or at once when already woken or cut.
    void dormir(int ms)
    {
        if (m_cortar)
            return;
        if (m_despierto) {
            m_despierto = false;
            return;
        }
        QEventLoop bucle;
        m_bucle = &bucle;
        QTimer::singleShot(std::max(ms, 0), &bucle, &QEventLoop::quit);
        bucle.exec();
        m_bucle = nullptr;
        m_despierto = false;
    }
    void despertar()
    {
        m_despierto = true;
        if (m_bucle)
            m_bucle->quit();
    }
    // The call's answer. A wait cut short gives a NoReply error, and hands the call, still
    // on its way, to `siSigue`.
    QDBusMessage llamar(const QDBusMessage &mensaje, int ms,
                        const std::function<void(const QDBusPendingCall &)> &siSigue = {})
    {
        QDBusPendingCallWatcher vigia(bus().asyncCall(mensaje, ms));
        connect(&vigia, &QDBusPendingCallWatcher::finished, this, &Espera::despertar);
        // The call's own time-out answers it; the loop's limit is only a second guard.
        const QDeadlineTimer limite(ms + 1000);
        while (!vigia.isFinished() && !limite.hasExpired() && !m_cortar)
            dormir(int(limite.remainingTime()));
        // What woke the loop has been seen: the next sleep is a whole one.
        m_despierto = false;
        if (!vigia.isFinished()) {
            if (m_cortar && siSigue)
                siSigue(vigia);
            return mensaje.createErrorReply(QDBusError::NoReply, QString());
        }
        return vigia.reply();
    }
    // Set by the watchers of a send and by the stop: the call in progress stops waiting.
    bool m_cortar = false;

private:
    QEventLoop *m_bucle = nullptr;
    bool m_despierto = false;
};

// Watches one send: the modem leaving the bus, the service going, the message's state.
class Vigia : public Espera
{
    Q_OBJECT
public:
    Vigia(const QString &modem, const QString &sms, const Parada *parada)
        : Espera(parada), m_modem(modem), m_sms(sms)
    {
        bus().connect(ClienteModem::kServicio, ClienteModem::kRaiz, kObjetos,
                      QStringLiteral("InterfacesRemoved"), this,
                      SLOT(interfacesQuitadas(QDBusObjectPath, QStringList)));
        bus().connect(ClienteModem::kServicio, sms, kPropiedades,
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(propiedadesCambiadas(QString, QVariantMap, QStringList)));
        m_servicio = new QDBusServiceWatcher(ClienteModem::kServicio, bus(),
                                             QDBusServiceWatcher::WatchForUnregistration, this);
        connect(m_servicio, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            perdido = true;
            m_cortar = true;
            despertar();
        });
    }
    ~Vigia() override
    {
        bus().disconnect(ClienteModem::kServicio, ClienteModem::kRaiz, kObjetos,
                         QStringLiteral("InterfacesRemoved"), this,
                         SLOT(interfacesQuitadas(QDBusObjectPath, QStringList)));
        bus().disconnect(ClienteModem::kServicio, m_sms, kPropiedades,
                         QStringLiteral("PropertiesChanged"), this,
                         SLOT(propiedadesCambiadas(QString, QVariantMap, QStringList)));
    }

    bool perdido = false;
    // The last state read or announced, -1 before any.
    qint64 estado = -1;

private slots:
    void interfacesQuitadas(const QDBusObjectPath &ruta, const QStringList &)
    {
        if (ruta.path() == m_modem || ruta.path() == m_sms) {
            perdido = true;
            m_cortar = true;
            despertar();
        }
    }
    void propiedadesCambiadas(const QString &interfaz, const QVariantMap &cambios,
                              const QStringList &)
    {
        if (interfaz == kIfSms && cambios.contains(QStringLiteral("State"))) {
            // A state of another type says nothing: the next reading may.
            if (const auto nuevo = lectura_modem::natural(cambios.value(QStringLiteral("State"))))
                estado = *nuevo;
            despertar();
        }
    }

private:
    QString m_modem;
    QString m_sms;
    QDBusServiceWatcher *m_servicio;
};

using lectura_bus::servicioAusente;
using lectura_bus::sinRespuesta;

QDBusMessage metodo(const QString &ruta, const QString &interfaz, const QString &nombre)
{
    return QDBusMessage::createMethodCall(ClienteModem::kServicio, ruta, interfaz, nombre);
}

void conectado()
{
    if (!bus().isConnected())
        throw ErrorModem(ErrorModem::Tipo::SinServicio, ClienteModem::kSinServicio);
}

// The stop a call was given. A stop that went with its owner in the middle of the call
// counts as given: nobody waits for the answer any more.
class Corte
{
public:
    explicit Corte(const Parada *parada) : m_dada(parada != nullptr), m_parada(parada) {}
    bool detenida() const { return m_dada && (!m_parada || m_parada->detenida()); }
    const Parada *parada() const { return m_parada; }
    void comprobar() const
    {
        if (detenida())
            throw ErrorModem(ErrorModem::Tipo::Detenido, ClienteModem::kDetenido);
    }

private:
    bool m_dada;
    QPointer<const Parada> m_parada;
};

QDBusMessage borrado(const QString &modem, const QString &sms)
{
    QDBusMessage quitar = metodo(modem, kIfMensajeria, QStringLiteral("Delete"));
    quitar << QVariant::fromValue(QDBusObjectPath(sms));
    return quitar;
}

// A message whose creation was on its way when the send stopped: deleted from the modem
// once ModemManager names it, with nobody waiting for that.
void borrarAlLlegar(const QDBusPendingCall &creacion, const QString &modem)
{
    auto *vigia = new QDBusPendingCallWatcher(creacion, QCoreApplication::instance());
    QObject::connect(vigia, &QDBusPendingCallWatcher::finished, vigia, [vigia, modem] {
        if (const auto sms = lectura_modem::rutaCreada(vigia->reply()))
            bus().send(borrado(modem, *sms));
        vigia->deleteLater();
    });
}

} // namespace

ClienteModem::ClienteModem() : ClienteModem(Tiempos()) {}

ClienteModem::ClienteModem(Tiempos tiempos) : m_tiempos(tiempos) {}

EstadoModem ClienteModem::estadoDe(int estado, uint motivoFallo, const QString &sim)
{
    if (estado == kModemFallido && (motivoFallo == kFalloSinSim || motivoFallo == kFalloErrorSim))
        return EstadoModem::SinSim;
    if (sim == QLatin1String("/"))
        return EstadoModem::SinSim;
    if (estado == kModemBloqueado)
        return EstadoModem::BloqueadoPin;
    if (estado >= kModemRegistrado)
        return EstadoModem::Listo;
    return EstadoModem::SinCobertura;
}

QList<Modem> ClienteModem::modems(const Parada *parada) const
{
    const Corte corte(parada);
    corte.comprobar();
    conectado();
    Espera espera(parada);
    const QDBusMessage respuesta = espera.llamar(
        metodo(kRaiz, kObjetos, QStringLiteral("GetManagedObjects")), m_tiempos.llamadaMs);
    corte.comprobar();
    if (respuesta.type() == QDBusMessage::ErrorMessage) {
        const QDBusError error(respuesta);
        if (sinRespuesta(error))
            throw ErrorModem(ErrorModem::Tipo::SinRespuesta, kSinRespuesta);
        throw ErrorModem(ErrorModem::Tipo::SinServicio, kSinServicio);
    }
    const std::optional<QList<Modem>> lista = lectura_modem::modems(respuesta);
    if (!lista)
        throw ErrorModem(ErrorModem::Tipo::SinServicio, kSinServicio);
    return *lista;
}

Modem ClienteModem::elegir(const QString &identificador, const Parada *parada) const
{
    const QList<Modem> lista = modems(parada);
    if (lista.isEmpty())
        throw ErrorModem(ErrorModem::Tipo::SinModem, kSinModem);
    auto it = identificador.isEmpty()
                  ? lista.cbegin()
                  : std::find_if(lista.cbegin(), lista.cend(),
                                 [&](const Modem &m) { return m.identificador == identificador; });
    if (it == lista.cend())
        throw ErrorModem(ErrorModem::Tipo::NoEncontrado, kNoEncontrado);
    switch (it->estado) {
    case EstadoModem::SinSim:
        throw ErrorModem(ErrorModem::Tipo::SinSim, kSinSim);
    case EstadoModem::BloqueadoPin:
        throw ErrorModem(ErrorModem::Tipo::Bloqueado, kBloqueado);
    case EstadoModem::SinCobertura:
        throw ErrorModem(ErrorModem::Tipo::SinCobertura, kSinCobertura);
    case EstadoModem::Listo:
        break;
    }
    if (!it->mensajeria)
        throw ErrorModem(ErrorModem::Tipo::SinMensajeria, kSinMensajeria);
    return *it;
}

void ClienteModem::enviar(const Modem &modem, const QString &numero, const QString &texto,
                          const Parada *parada) const
{
    // Kept here: the client may go while a wait below runs other events.
    const Tiempos tiempos = m_tiempos;
    const Corte corte(parada);
    corte.comprobar();
    conectado();

    // A call that finds neither the service nor the modem means it went away.
    // Any other error is `otro`: a refusal carries the modem's reason.
    auto fallo = [](const QDBusMessage &respuesta, ErrorModem::Tipo otro, const QString &texto) {
        const QDBusError error(respuesta);
        if (sinRespuesta(error))
            return ErrorModem(ErrorModem::Tipo::SinRespuesta, kSinRespuesta);
        if (servicioAusente(error))
            return ErrorModem(ErrorModem::Tipo::SinServicio, kSinServicio);
        if (error.type() == QDBusError::UnknownObject ||
            error.type() == QDBusError::UnknownInterface ||
            error.type() == QDBusError::UnknownMethod)
            return ErrorModem(ErrorModem::Tipo::Desaparecido, kDesaparecido);
        if (otro == ErrorModem::Tipo::Rechazado)
            return ErrorModem(otro, kRechazado.arg(lectura_modem::motivo(respuesta)));
        return ErrorModem(otro, texto);
    };

    QDBusMessage crear = metodo(modem.ruta, kIfMensajeria, QStringLiteral("Create"));
    crear << QVariantMap{{QStringLiteral("number"), numero}, {QStringLiteral("text"), texto}};
    QString sms;
    {
        Espera espera(parada);
        // Stopped before ModemManager answered: the message may still come to be.
        const QDBusMessage respuesta =
            espera.llamar(crear, tiempos.llamadaMs, [&](const QDBusPendingCall &enCamino) {
                borrarAlLlegar(enCamino, modem.ruta);
            });
        if (respuesta.type() == QDBusMessage::ErrorMessage) {
            corte.comprobar();
            throw fallo(respuesta, ErrorModem::Tipo::Rechazado, QString());
        }
        const std::optional<QString> creado = lectura_modem::rutaCreada(respuesta);
        if (!creado) {
            corte.comprobar();
            throw ErrorModem(ErrorModem::Tipo::Rechazado, kNoEnviado);
        }
        sms = *creado;
    }

    // Once created, the message leaves the modem's storage whatever comes next, unless the
    // modem itself is gone. A stop ends the wait for that; the request has gone already.
    auto borrar = [&](int ms, const Parada *cortable) {
        Espera espera(cortable);
        espera.llamar(borrado(modem.ruta, sms), ms);
    };
    // Stopped: the message leaves the modem, waiting only a moment for that, and the send ends.
    auto comprobar = [&] {
        if (!corte.detenida())
            return;
        borrar(tiempos.paradaMs, nullptr);
        corte.comprobar();
    };

    comprobar();
    Vigia vigia(modem.ruta, sms, corte.parada());
    const QDeadlineTimer limite(tiempos.envioMs);
    const QDBusMessage respuesta =
        vigia.llamar(metodo(sms, kIfSms, QStringLiteral("Send")), tiempos.envioMs);
    if (vigia.perdido)
        throw ErrorModem(ErrorModem::Tipo::Desaparecido, kDesaparecido);
    comprobar();
    if (respuesta.type() == QDBusMessage::ErrorMessage) {
        ErrorModem error = fallo(respuesta, ErrorModem::Tipo::Rechazado, QString());
        if (error.tipo() == ErrorModem::Tipo::Rechazado)
            borrar(tiempos.llamadaMs, corte.parada());
        throw error;
    }

    // ModemManager says "sent" through the message's State: announced by a signal, and read
    // again now and then in case a signal is missed.
    bool enviando = false;
    for (;;) {
        QDBusMessage leer = metodo(sms, kPropiedades, QStringLiteral("Get"));
        leer << kIfSms << QStringLiteral("State");
        const QDBusMessage estado = vigia.llamar(
            leer, int(std::clamp<qint64>(limite.remainingTime(), 1, tiempos.llamadaMs)));
        if (vigia.perdido)
            throw ErrorModem(ErrorModem::Tipo::Desaparecido, kDesaparecido);
        if (estado.type() == QDBusMessage::ErrorMessage) {
            const ErrorModem error = fallo(estado, ErrorModem::Tipo::Desaparecido, kDesaparecido);
            if (error.tipo() != ErrorModem::Tipo::SinRespuesta && !corte.detenida())
                throw error;
        } else if (const auto leido = lectura_modem::estadoSms(estado)) {
            vigia.estado = *leido;
        }
        if (vigia.estado == kSmsEnviado)
            break;
        comprobar();
        if (vigia.estado == kSmsEnviando)
            enviando = true;
        // Back to stored after sending: the modem gave up on it.
        if (enviando && vigia.estado == kSmsGuardado) {
            borrar(tiempos.llamadaMs, corte.parada());
            throw ErrorModem(ErrorModem::Tipo::Rechazado, kNoEnviado);
        }
        if (limite.hasExpired())
            throw ErrorModem(ErrorModem::Tipo::SinRespuesta, kSinRespuesta);
        vigia.dormir(int(std::min<qint64>(limite.remainingTime(), tiempos.sondeoMs)));
        if (vigia.perdido)
            throw ErrorModem(ErrorModem::Tipo::Desaparecido, kDesaparecido);
        if (vigia.estado == kSmsEnviado)
            break;
        comprobar();
    }
    if (corte.detenida())
        borrar(tiempos.paradaMs, nullptr);
    else
        borrar(tiempos.llamadaMs, corte.parada());
}

} // namespace pulsara

#include "ClienteModem.moc"
