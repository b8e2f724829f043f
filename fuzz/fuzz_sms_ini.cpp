// The "sms.ini" reader against any bytes: it must deliver settings (or a conversion error)
// and never crash; what it read must be written back as seven CR LF lines.
#include "settings/ArchivoSms.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pulsara;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const archivo_sms::Lectura lectura = archivo_sms::analizar(bytes);
    const QByteArray escrito = archivo_sms::componer(lectura.ajustes);
    if (escrito.count("\r\n") < 7)
        abort();
    // Written settings read back as the same settings, when no text holds a line break.
    const archivo_sms::Ajustes &a = lectura.ajustes;
    bool sinSaltos = true;
    for (const QString *s :
         {&a.servidor, &a.usuario, &a.nombre_remitente, &a.correo_remitente, &a.compania})
        sinSaltos = sinSaltos && !s->contains(QLatin1Char('\r'));
    if (sinSaltos) {
        const archivo_sms::Lectura otra = archivo_sms::analizar(escrito);
        if (otra.ajustes.servidor != a.servidor || otra.ajustes.compania != a.compania ||
            otra.ajustes.aviso_visto != a.aviso_visto)
            abort();
    }
    return 0;
}
