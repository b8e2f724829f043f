// The "almacen.txt" record reader against any file content, a record at a time as the store
// is read: it never crashes, every message it makes fits its fields and comes back the same
// through a record of its own.
#include "store/Almacen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pulsara;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (qsizetype i = 0; i + almacen::kTamRegistro <= bytes.size(); i += almacen::kTamRegistro) {
        const TMensaje m = almacen::decodificar(bytes.constData() + i);
        if (m.destinatario.size() > TMensaje::kCapacidadDestinatario ||
            m.mensaje.size() > TMensaje::kCapacidadMensaje)
            abort();
        const QByteArray otro = almacen::codificar(m);
        if (otro.size() != almacen::kTamRegistro || !(almacen::decodificar(otro.constData()) == m))
            abort();
    }
    return 0;
}
