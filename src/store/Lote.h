#pragma once

#include <QString>

// How a batch keeps its progress in the store itself, so that a message the server took is
// never sent again, whatever stops the batch (a kill, a crash, a power cut).
//
// Once the server has taken a message, the first byte of its record in "almacen.txt" (the
// recipient's length, never above 50) becomes 255, and the change is forced to the disk
// before the batch goes on; so does that of a record left zero-filled, which carries
// nothing. While a batch runs, an empty file "enviando.txt" stands beside
// the store (made and removed with their names forced to the disk), saying that the store
// may hold such marked records. When the batch ends, the marked records are cut out of the
// store (the others keep their order, byte for byte) and then the flag file goes. So a store
// whose batch was never cut short never holds a mark, and its format never changes.
//
// Before anything reads the store (the count at start-up, a batch, the stored-messages
// window), recuperar() finishes what a batch cut short left behind.
namespace pulsara::lote
{

inline const QString kEnCurso = QStringLiteral("enviando.txt");
// The first byte of the record of a message the server took.
constexpr unsigned char kMarcaEnviado = 0xFF;

// The flag file beside the store.
QString rutaEnCurso(const QString &almacen);

// What a look over the store's whole records found.
struct Examen {
    // Records marked as sent.
    qint64 enviados = 0;
    // The number, from 1, of the first record that is neither a message nor a marked one
    // (a length above its field's capacity); 0 when there is none.
    qint64 danado = 0;
};

// Reads the store a piece at a time. Throws IoError.
Examen examinar(const QString &ruta);

enum class SiQuedaVacio {
    Borrar, // a store with no record left is deleted
    Dejar,  // it stays, empty
};

// Cuts the marked records out of the store in one step (a new file renamed over the old,
// or, in a folder the user may not write, the old file rewritten in place), streaming: the
// store is never held in memory. A store without marks is left as it is, unless it is to
// be deleted. Returns the number of whole records left; 0 without a store. Throws IoError,
// leaving the marked store whole.
int recortar(const QString &ruta, SiQuedaVacio vacio);

// Brings the store up to date after a batch cut short: cuts out the messages it sent and
// removes its flag file; a "temporal.txt" left beside the store is removed, or, when the
// store itself is missing (a cut stopped between its delete and its rename), takes its
// place. In a folder the user may not write no flag file can be made: there a store whose
// other records are all sound is looked over for marks. Throws pulsara::Error with the
// text for the user, leaving the store as it was.
void recuperar(const QString &ruta, const QString &temporal);

} // namespace pulsara::lote
