/*
 * Reads ModemManager's bus answers into the program's own values, each read checked against the
 * exact D-Bus type or signature expected. The scalar readers delegate to lectura_bus; calidad and
 * modemsDe walk a composite value only after compuesto has matched its whole signature, so the
 * stream reads that follow cannot run short. The answer readers take the first argument of a
 * normal reply through primero and hand it to those readers. modemDe turns one object's interface
 * map into a Modem, and motivo words an error reply for the user.
 */
#include "modem/LecturaModem.h"

#include "platform/LecturaBus.h"
#include "platform/ShownText.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QVariantMap>
#include <algorithm>

namespace pulsara::lectura_modem
{

namespace
{

const QString kIfModem = QStringLiteral("org.freedesktop.ModemManager1.Modem");
const QString kIf3gpp = QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp");
const QString kIfMensajeria = QStringLiteral("org.freedesktop.ModemManager1.Modem.Messaging");

// The longest device identifier taken: ModemManager's are 40 hexadecimal digits.
constexpr qsizetype kMaxIdentificador = 256;

using lectura_bus::compuesto;
using lectura_bus::exacto;

using Interfaces = QMap<QString, QVariantMap>;

// A value that is not exactly a string reads as empty; any string is cut to one short line by
// shownLine.
QString textoCorto(const QVariant &valor)
{
    return shownLine(texto(valor).value_or(QString()));
}

// An interface the object lacks yields an empty property map, so each field falls back to its
// default: empty text, signal 0, state computed from 0.
Modem modemDe(const QString &rutaObjeto, const Interfaces &interfaces)
{
    const QVariantMap m = interfaces.value(kIfModem);
    Modem modem;
    modem.ruta = rutaObjeto;
    // An identifier is kept whole or not at all: a cut one would name no modem.
    const QString id = texto(m.value(QStringLiteral("DeviceIdentifier"))).value_or(QString());
    // Comparing with shownLine's result rejects any identifier that shownLine would alter, so only
    // one already on a single short line of at most 256 characters is kept; anything else leaves
    // identificador empty.
    if (id.size() <= kMaxIdentificador && shownLine(id) == id)
        modem.identificador = id;
    modem.fabricante = textoCorto(m.value(QStringLiteral("Manufacturer")));
    modem.modelo = textoCorto(m.value(QStringLiteral("Model")));
    modem.senal = calidad(m.value(QStringLiteral("SignalQuality"))).value_or(0);
    modem.operador = textoCorto(interfaces.value(kIf3gpp).value(QStringLiteral("OperatorName")));
    // Messaging is judged by the interface's presence alone, whatever properties it carries.
    modem.mensajeria = interfaces.contains(kIfMensajeria);
    const QVariant sim = m.value(QStringLiteral("Sim"));
    // State is read as i and StateFailedReason as u; a missing or mistyped value counts as 0, and
    // an unreadable Sim path passes as empty, which estadoDe treats as unknown.
    modem.estado =
        ClienteModem::estadoDe(entero(m.value(QStringLiteral("State"))).value_or(0),
                               natural(m.value(QStringLiteral("StateFailedReason"))).value_or(0),
                               ruta(sim).value_or(QString()));
    return modem;
}

// An error reply, or a reply with no arguments, gives nullptr, and each reader below then returns
// nullopt.
const QVariant *primero(const QDBusMessage &respuesta)
{
    if (respuesta.type() != QDBusMessage::ReplyMessage || respuesta.arguments().isEmpty())
        return nullptr;
    return &respuesta.arguments().constFirst();
}

} // namespace

std::optional<QString> texto(const QVariant &valor)
{
    return lectura_bus::texto(valor);
}

std::optional<uint> natural(const QVariant &valor)
{
    return exacto<uint>(valor);
}

std::optional<int> entero(const QVariant &valor)
{
    return exacto<int>(valor);
}

std::optional<QString> ruta(const QVariant &valor)
{
    const std::optional<QDBusObjectPath> r = exacto<QDBusObjectPath>(valor);
    if (!r)
        return std::nullopt;
    return r->path();
}

std::optional<int> calidad(const QVariant &valor)
{
    // Anything other than exactly (ub) is unknown; the second field, the recent flag, is read to
    // keep the stream in step and then dropped.
    const std::optional<QDBusArgument> arg = compuesto(valor, QLatin1String("(ub)"));
    if (!arg)
        return std::nullopt;
    uint porcentaje = 0;
    bool reciente = false;
    arg->beginStructure();
    *arg >> porcentaje >> reciente;
    arg->endStructure();
    // Clamped to the percentage's range: a modem reporting 150 reads as 100.
    return int(std::min(porcentaje, 100u));
}

std::optional<QList<Modem>> modems(const QDBusMessage &respuesta)
{
    const QVariant *valor = primero(respuesta);
    return valor ? modemsDe(*valor) : std::nullopt;
}

std::optional<QList<Modem>> modemsDe(const QVariant &valor)
{
    const std::optional<QDBusArgument> arg = compuesto(valor, QLatin1String("a{oa{sa{sv}}}"));
    if (!arg)
        return std::nullopt;
    // The signature is whole: each step below finds what it reads.
    QMap<QString, Interfaces> objetos;
    arg->beginMap();
    while (!arg->atEnd()) {
        QDBusObjectPath rutaObjeto;
        Interfaces interfaces;
        arg->beginMapEntry();
        *arg >> rutaObjeto;
        arg->beginMap();
        while (!arg->atEnd()) {
            QString interfaz;
            QVariantMap propiedades;
            arg->beginMapEntry();
            *arg >> interfaz >> propiedades;
            arg->endMapEntry();
            // A repeated interface name keeps the last property map read.
            interfaces.insert(interfaz, propiedades);
        }
        arg->endMap();
        arg->endMapEntry();
        objetos.insert(rutaObjeto.path(), interfaces);
    }
    arg->endMap();

    QList<Modem> lista;
    // Objects lacking the modem interface are skipped.
    for (auto it = objetos.cbegin(); it != objetos.cend(); ++it)
        if (it.value().contains(kIfModem))
            lista.append(modemDe(it.key(), it.value()));
    return lista;
}

std::optional<QString> rutaCreada(const QDBusMessage &respuesta)
{
    const QVariant *valor = primero(respuesta);
    return valor ? ruta(*valor) : std::nullopt;
}

std::optional<uint> estadoSms(const QDBusMessage &respuesta)
{
    const QVariant *valor = primero(respuesta);
    if (!valor)
        return std::nullopt;
    // Properties.Get wraps the value in a variant; the state must be exactly u inside it, or it
    // reads as unknown.
    const std::optional<QDBusVariant> v = exacto<QDBusVariant>(*valor);
    return v ? natural(v->variant()) : std::nullopt;
}

QString motivo(const QDBusMessage &respuesta)
{
    const QDBusError error(respuesta);
    // With no message text, the error's name is shown instead.
    return shownLine(error.message().isEmpty() ? error.name() : error.message());
}

} // namespace pulsara::lectura_modem
