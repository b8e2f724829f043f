#pragma once

#include "core/Mensaje.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The store of messages kept to be sent later: "almacen.txt", 212-byte records, and its
// scratch file "temporal.txt".
namespace pulsara::almacen
{

inline const QString kFichero = QStringLiteral("almacen.txt");
inline const QString kTemporal = QStringLiteral("temporal.txt");
constexpr int kTamRegistro = 212;

// The 212-byte record of a message: a length byte and 50 character bytes for destinatario,
// then a length byte and 160 character bytes for mensaje, in Windows-1252. Bytes past each
// text's length are zero.
QByteArray codificar(const TMensaje &mensaje);
// The message a 212-byte record holds; a length byte above its field's capacity reads as
// the capacity.
TMensaje decodificar(const char *registro);
// Every whole record of a store's bytes, in order; a trailing piece shorter than a record
// is left out, and *completo (when given) tells whether there was one.
std::vector<TMensaje> decodificarTodo(const QByteArray &bytes, bool *completo = nullptr);

// The number of whole records in the store, or nothing when there is no store. The file
// is opened for reading and writing, as every user of the store opens it.
std::optional<int> contar(const QString &ruta);

// Writes the message as a record just after the last whole record, over any trailing piece,
// creating the store when there is none. The count goes up by one once the record is
// written. A failing step throws IoError.
void anadir(const QString &ruta, const TMensaje &mensaje, qint32 &almacenados);

// Appends the store's records to the list. Without the store nothing happens. A failing
// step throws IoError with the records read before it in the list; a trailing piece fails
// with "Read beyond end of file" once every whole record is in.
void cargar(const QString &ruta, std::vector<TMensaje> &lista);

// Replaces the store by the list in one step: the records go to a new file that is then
// renamed over the old one, so a failure leaves the old store whole. An empty list deletes
// the store. A failing step throws IoError.
void escribir(const QString &ruta, const std::vector<TMensaje> &lista);

// Deletes a file; one that is not there is no failure. Throws IoError otherwise.
void borrarFichero(const QString &ruta);

} // namespace pulsara::almacen
