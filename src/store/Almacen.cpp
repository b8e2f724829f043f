#include "store/Almacen.h"

#include "platform/Files.h"

namespace pulsara::almacen
{

std::optional<int> contar(const QString &ruta)
{
    if (!fileExists(ruta))
        return std::nullopt;
    RawFile f(ruta, RawFile::Mode::ReadWrite);
    const qint64 registros = f.size() / kTamRegistro;
    f.close();
    return int(qMin<qint64>(registros, INT32_MAX));
}

} // namespace pulsara::almacen
