// The "almacen.txt" reader against any file content: it takes every whole record, leaves a
// trailing piece out and says so, and never crashes. Every message it made fits its fields
// and comes back the same through a record of its own.
#include "store/Almacen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pulsara;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    bool completo = false;
    const std::vector<TMensaje> mensajes = almacen::decodificarTodo(bytes, &completo);
    const size_t registro = size_t(almacen::kTamRegistro);
    if (mensajes.size() != size / registro || completo != (size % registro == 0))
        abort();
    for (const TMensaje &m : mensajes) {
        if (m.destinatario.size() > TMensaje::kCapacidadDestinatario ||
            m.mensaje.size() > TMensaje::kCapacidadMensaje)
            abort();
        const QByteArray otro = almacen::codificar(m);
        if (otro.size() != almacen::kTamRegistro || !(almacen::decodificar(otro.constData()) == m))
            abort();
    }
    return 0;
}
