#pragma once

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// Values read off a bus through the shape they must have. What another program says over the
// bus is outside input: a value of another type, or missing, is unknown (nothing), never a
// guess, a default that looks real, or a crash in the demarshalling.
namespace pulsara::lectura_bus
{

// The value of a reply's only argument; nothing for an error, or for a reply that does not
// carry exactly one.
std::optional<QVariant> unico(const QDBusMessage &respuesta);

// A value of exactly the type T (a basic D-Bus type, QDBusObjectPath, QDBusVariant); nothing for
// any other.
template <typename T> std::optional<T> exacto(const QVariant &valor)
{
    if (valor.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return valor.value<T>();
}
// A structure or container as QtDBus hands it over, when its signature is exactly `firma`:
// only then may it be taken apart.
std::optional<QDBusArgument> compuesto(const QVariant &valor, QLatin1String firma);

// The service is not on the bus (never started, gone, or no bus at all).
bool servicioAusente(const QDBusError &error);
// The call got no answer in time.
bool sinRespuesta(const QDBusError &error);

// "b"
std::optional<bool> booleano(const QVariant &valor);
// "s"
std::optional<QString> texto(const QVariant &valor);
// "as"
std::optional<QStringList> textos(const QVariant &valor);
// "a{sv}": each property's value as it came, itself to be read through these.
std::optional<QVariantMap> propiedades(const QVariant &valor);

// The first line with words of a text from outside, for a notice of one line: without control
// characters, its ends trimmed, and cut to `capacidad` characters ("..." marks a cut).
QString unaLinea(const QString &texto, int capacidad);

} // namespace pulsara::lectura_bus
