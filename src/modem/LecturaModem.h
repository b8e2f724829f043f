#pragma once

#include "modem/ClienteModem.h"

#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// What ModemManager says on the bus, read through one checked path: a value of another type
// or shape than its API gives (a number as text, a structure with a field missing or one too
// many) reads as unknown, never as something else and never as a failure. Every text read is
// cut to one short line (shownLine), whatever its size on the bus.
namespace pulsara::lectura_modem
{

// A basic value of exactly its D-Bus type: s, u, i, o.
std::optional<QString> texto(const QVariant &valor);
std::optional<uint> natural(const QVariant &valor);
std::optional<int> entero(const QVariant &valor);
std::optional<QString> ruta(const QVariant &valor);
// SignalQuality, (ub): the percentage, at most 100.
std::optional<int> calidad(const QVariant &valor);

// The objects of GetManagedObjects' answer, a{oa{sa{sv}}}: every object offering the modem
// interface, in the order of their paths. Nothing when the value has another shape.
std::optional<QList<Modem>> modemsDe(const QVariant &valor);
// The answer to GetManagedObjects, read by modemsDe.
std::optional<QList<Modem>> modems(const QDBusMessage &respuesta);
// The answer to Messaging.Create: the new message's path.
std::optional<QString> rutaCreada(const QDBusMessage &respuesta);
// The answer to Properties.Get of a message's State: a variant holding a u.
std::optional<uint> estadoSms(const QDBusMessage &respuesta);
// The reason of an error answer, as ModemManager words it, on one short line.
QString motivo(const QDBusMessage &respuesta);

} // namespace pulsara::lectura_modem
