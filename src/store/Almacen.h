#pragma once

#include "core/Mensaje.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pulsara
{
class RecordFile;
}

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

// The number of whole records in the store, or nothing when there is no store. The file
// is opened for reading and writing, as every user of the store opens it.
std::optional<int> contar(const QString &ruta);

// Writes the message as a record just after the last whole record, over any trailing piece,
// creating the store when there is none. The count goes up by one once the record is on
// the disk, the store's name included. A failing step throws IoError.
void anadir(const QString &ruta, const TMensaje &mensaje, qint32 &almacenados);

// The store as the stored-messages window works on it. The records are read from the file
// only when they are asked for, and only the changes are kept: the texts changed, by record,
// and the records deleted. Writing back copies the untouched records from the old file
// byte for byte and puts the changes in, in one pass.
class Edicion
{
public:
    // Opens the store, for reading and writing as every user of the store opens it; without
    // the store there are no messages. A failing open throws IoError.
    explicit Edicion(const QString &ruta);
    ~Edicion();
    Edicion(const Edicion &) = delete;
    Edicion &operator=(const Edicion &) = delete;

    // The messages there are now: the whole records less those deleted.
    int cuenta() const;
    // The file ends in a piece shorter than a record, which is no message.
    bool trozoFinal() const;
    // Message n, 1 <= n <= cuenta(), with its changed text if it has one. A failing read
    // throws IoError.
    TMensaje mensaje(int n);
    // Message n takes the text, cut to its capacity. The same text as the record's is no
    // change.
    void cambiarTexto(int n, const QString &texto);
    // Message n goes; those after it move up by one.
    void borrar(int n);
    // Anything to write back: a change, a deletion, or a trailing piece to drop.
    bool cambiada() const;

    // Writes the store back as it stands now. Nothing is written when nothing changed, so a
    // store the user did not change keeps its bytes and its time. With no message left the
    // store is deleted; otherwise the records go to a new file that is then renamed over the
    // old one, so a failure leaves the old store whole; the folder is synced after, so no
    // deleted message comes back after a power cut. A failing step throws IoError.
    void escribir();

private:
    // The record in the file of message n.
    qint64 original(int n) const;
    const char *registro(qint64 i);

    QString m_ruta;
    std::unique_ptr<RecordFile> m_fichero;
    // Records deleted, in order.
    std::vector<qint64> m_borrados;
    // The changed texts, by record.
    std::map<qint64, QString> m_textos;
};

// Deletes a file; one that is not there is no failure. Throws IoError otherwise.
void borrarFichero(const QString &ruta);

} // namespace pulsara::almacen
