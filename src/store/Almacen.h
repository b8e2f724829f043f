#pragma once

#include <QString>
#include <optional>

// The store of messages kept to be sent later: "almacen.txt", 212-byte records.
namespace pulsara::almacen
{

inline const QString kFichero = QStringLiteral("almacen.txt");
constexpr int kTamRegistro = 212;

// The number of whole records in the store, or nothing when there is no store. The file
// is opened for reading and writing, as every user of the store opens it.
std::optional<int> contar(const QString &ruta);

} // namespace pulsara::almacen
