#include "store/Lote.h"

#include "core/Mensaje.h"
#include "platform/Durable.h"
#include "platform/Files.h"
#include "store/Almacen.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace pulsara::lote
{

namespace
{

constexpr qint64 R = almacen::kTamRegistro;
// Records read in one go while looking over the store.
constexpr qint64 kRegistrosPorBloque = 512;
constexpr int kLargoMensaje = 1 + TMensaje::kCapacidadDestinatario;

enum class Clase { Mensaje, Enviado, Danado };

Clase clase(const char *registro)
{
    const uchar destinatario = uchar(registro[0]);
    const uchar mensaje = uchar(registro[kLargoMensaje]);
    if (mensaje > TMensaje::kCapacidadMensaje)
        return Clase::Danado;
    if (destinatario == kMarcaEnviado)
        return Clase::Enviado;
    return destinatario <= TMensaje::kCapacidadDestinatario ? Clase::Mensaje : Clase::Danado;
}

// Calls visitar(number from 0, record) for every whole record, a block at a time.
template <typename F> qint64 recorrer(RawFile &f, F visitar)
{
    const qint64 total = f.size() / R;
    for (qint64 hechos = 0; hechos < total;) {
        const qint64 n = std::min(total - hechos, kRegistrosPorBloque);
        const QByteArray bloque = f.readAt(hechos * R, n * R);
        for (qint64 i = 0; i < n; ++i)
            visitar(hechos + i, bloque.constData() + i * R);
        hechos += n;
    }
    return total;
}

// Deletes the store; in a folder the user may not write, empties it where it lies.
void borrar(const QString &ruta)
{
    if (::unlink(QFile::encodeName(ruta).constData()) == 0) {
        durable::syncFolder(durable::folderOf(ruta));
        return;
    }
    if (errno == ENOENT)
        return;
    if (errno != EACCES && errno != EPERM) {
        IoError error = IoError::fromErrno(errno);
        error.setFile(ruta);
        throw error;
    }
    RawFile f(ruta, RawFile::Mode::ReadWrite);
    f.truncate(0);
    f.sync();
    f.close();
}

QString textoRecuperar(const QString &motivo)
{
    return QStringLiteral("No se han podido quitar de \"%1\" los mensajes ya enviados en un "
                          "envío interrumpido (%2). Hasta que se pueda, no se envía ningún "
                          "mensaje almacenado.")
        .arg(almacen::kFichero, motivo);
}

} // namespace

QString rutaEnCurso(const QString &almacen)
{
    return QDir(durable::folderOf(almacen)).filePath(kEnCurso);
}

Examen examinar(const QString &ruta)
{
    Examen e;
    RawFile f(ruta, RawFile::Mode::ReadOnly);
    recorrer(f, [&e](qint64 n, const char *registro) {
        switch (clase(registro)) {
        case Clase::Enviado:
            ++e.enviados;
            break;
        case Clase::Danado:
            if (e.danado == 0)
                e.danado = n + 1;
            break;
        case Clase::Mensaje:
            break;
        }
    });
    f.close();
    return e;
}

int recortar(const QString &ruta, SiQuedaVacio vacio)
{
    if (!fileExists(ruta))
        return 0;
    // The runs of records that stay: where each starts in the store, and how many follow.
    struct Tramo {
        qint64 desde;
        qint64 cuantos;
    };
    std::vector<Tramo> tramos;
    qint64 quedan = 0;
    qint64 enviados = 0;
    RawFile f(ruta, RawFile::Mode::ReadOnly);
    recorrer(f, [&](qint64 n, const char *registro) {
        if (clase(registro) == Clase::Enviado) {
            ++enviados;
            return;
        }
        if (!tramos.empty() && tramos.back().desde + tramos.back().cuantos == n)
            ++tramos.back().cuantos;
        else
            tramos.push_back({n, 1});
        ++quedan;
    });
    if (quedan == 0 && vacio == SiQuedaVacio::Borrar) {
        f.close();
        borrar(ruta);
        return 0;
    }
    if (enviados == 0) {
        f.close();
        return int(std::min<qint64>(quedan, INT32_MAX));
    }
    // Where each run starts in the new store, in records.
    std::vector<qint64> inicios;
    inicios.reserve(tramos.size());
    qint64 suma = 0;
    for (const Tramo &t : tramos) {
        inicios.push_back(suma);
        suma += t.cuantos;
    }
    // The new store's bytes from `desde`: each run's records, read from the old store. In
    // place, a record never moves to a later place, so what is read has not been written yet.
    replaceFile(ruta, quedan * R, [&](char *out, qint64 desde, qint64 largo) {
        auto k = size_t(std::upper_bound(inicios.begin(), inicios.end(), desde / R) -
                        inicios.begin() - 1);
        while (largo > 0) {
            const qint64 dentro = desde - inicios[k] * R;
            const qint64 n = std::min(largo, tramos[k].cuantos * R - dentro);
            const QByteArray trozo = f.readAt(tramos[k].desde * R + dentro, n);
            std::memcpy(out, trozo.constData(), size_t(n));
            out += n;
            desde += n;
            largo -= n;
            ++k;
        }
    });
    f.close();
    durable::syncFolder(durable::folderOf(ruta));
    return int(std::min<qint64>(quedan, INT32_MAX));
}

void recuperar(const QString &ruta, const QString &temporal)
{
    // A scratch file of an older cut: the store it was made from is still there, or the cut
    // was stopped after the store went and before the scratch file took its name.
    if (fileExists(temporal)) {
        const QByteArray t = QFile::encodeName(temporal);
        if (fileExists(ruta))
            ::unlink(t.constData());
        else
            std::rename(t.constData(), QFile::encodeName(ruta).constData());
        try {
            durable::syncFolder(durable::folderOf(ruta));
        } catch (const IoError &) {
        }
    }
    const QString enCurso = rutaEnCurso(ruta);
    try {
        if (durable::nameTaken(enCurso)) {
            recortar(ruta, SiQuedaVacio::Borrar);
            durable::removeSynced(enCurso);
            return;
        }
        if (!durable::folderWritable(durable::folderOf(ruta)) && fileExists(ruta)) {
            const Examen e = examinar(ruta);
            if (e.enviados > 0 && e.danado == 0)
                recortar(ruta, SiQuedaVacio::Borrar);
        }
    } catch (const IoError &e) {
        throw Error(textoRecuperar(e.text()));
    }
}

} // namespace pulsara::lote
