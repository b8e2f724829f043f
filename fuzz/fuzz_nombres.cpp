// The "nombres.txt" reader against any file content: it loads every whole record, fails
// with an I/O error on a cut one, and never crashes. Each entry it made writes back to a
// record of the same size.
#include "phonebook/Listin.h"
#include "platform/Files.h"
#include "platform/IoError.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace pulsara;

namespace
{

QString scratchFile()
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/fuzz_nombres.%1.txt").arg(qint64(::getpid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = scratchFile();
    {
        RawFile f(path, RawFile::Mode::Create);
        f.write(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        f.close();
    }
    Listin listin;
    bool fallo = false;
    try {
        listin.cargar(path);
    } catch (const IoError &) {
        fallo = true;
    }
    const size_t enteros = size / size_t(listin::kTamRegistro);
    if (size_t(listin.cuenta()) != enteros || fallo != (size % size_t(listin::kTamRegistro) != 0))
        abort();
    for (int n = 1; n <= listin.cuenta(); ++n) {
        const TEntrada e = listin.entrada(n);
        if (e.nombre.size() > TEntrada::kCapacidad || e.destino.size() > TEntrada::kCapacidad ||
            e.compania.size() > TEntrada::kCapacidad)
            abort();
        if (listin::codificar(e).size() != listin::kTamRegistro)
            abort();
    }
    ::unlink(QFile::encodeName(path).constData());
    return 0;
}
