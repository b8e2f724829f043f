#include "store/Almacen.h"

#include "platform/Cp1252.h"
#include "platform/Durable.h"
#include "platform/Files.h"
#include "platform/RecordFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pulsara::almacen
{

namespace
{

constexpr int kDestinatario = 0;
constexpr int kMensaje = 1 + TMensaje::kCapacidadDestinatario;

void ponerCampo(char *destino, const QString &texto, int capacidad)
{
    QByteArray bytes = cp1252::encode(texto);
    if (bytes.size() > capacidad)
        bytes.truncate(capacidad);
    destino[0] = char(bytes.size());
    std::memcpy(destino + 1, bytes.constData(), size_t(bytes.size()));
}

QString leerCampo(const char *origen, int capacidad)
{
    const int largo = std::min(int(uchar(origen[0])), capacidad);
    return cp1252::decode(origen + 1, largo);
}

} // namespace

QByteArray codificar(const TMensaje &mensaje)
{
    QByteArray registro(kTamRegistro, '\0');
    ponerCampo(registro.data() + kDestinatario, mensaje.destinatario,
               TMensaje::kCapacidadDestinatario);
    ponerCampo(registro.data() + kMensaje, mensaje.mensaje, TMensaje::kCapacidadMensaje);
    return registro;
}

TMensaje decodificar(const char *registro)
{
    TMensaje m;
    m.destinatario = leerCampo(registro + kDestinatario, TMensaje::kCapacidadDestinatario);
    m.mensaje = leerCampo(registro + kMensaje, TMensaje::kCapacidadMensaje);
    return m;
}

std::optional<int> contar(const QString &ruta)
{
    if (!fileExists(ruta))
        return std::nullopt;
    RawFile f(ruta, RawFile::Mode::ReadWrite);
    const qint64 registros = f.size() / kTamRegistro;
    f.close();
    return int(qMin<qint64>(registros, INT32_MAX));
}

void anadir(const QString &ruta, const TMensaje &mensaje, qint32 &almacenados)
{
    RawFile f;
    qint64 donde = 0;
    const bool nuevo = !fileExists(ruta);
    if (!nuevo) {
        f.open(ruta, RawFile::Mode::ReadWrite);
        donde = f.size() / kTamRegistro * kTamRegistro;
    } else {
        f.open(ruta, RawFile::Mode::Create);
    }
    // The user is told the message is stored: it is on the disk first, and so is the
    // store's name when it was made now.
    f.writeAtSynced(donde, codificar(mensaje));
    f.close();
    if (nuevo)
        durable::syncFolder(durable::folderOf(ruta));
    ++almacenados;
}

Edicion::Edicion(const QString &ruta) : m_ruta(ruta)
{
    if (fileExists(ruta))
        m_fichero = std::make_unique<RecordFile>(ruta, kTamRegistro);
}

Edicion::~Edicion() = default;

int Edicion::cuenta() const
{
    const qint64 registros = m_fichero ? m_fichero->count() : 0;
    return int(std::min<qint64>(registros - qint64(m_borrados.size()), INT32_MAX));
}

bool Edicion::trozoFinal() const
{
    return m_fichero && m_fichero->hasTrailingPiece();
}

bool Edicion::cambiada() const
{
    return !m_borrados.empty() || !m_textos.empty() || trozoFinal();
}

qint64 Edicion::original(int n) const
{
    // Message n is the record k = n - 1 plus the number of deleted records at or before
    // it. The deleted records are in order, so m_borrados[j] - j does not go down: the
    // deleted records before it are those with m_borrados[j] - j <= k.
    const qint64 k = n - 1;
    size_t bajo = 0, alto = m_borrados.size();
    while (bajo < alto) {
        const size_t medio = (bajo + alto) / 2;
        if (m_borrados[medio] - qint64(medio) <= k)
            bajo = medio + 1;
        else
            alto = medio;
    }
    return k + qint64(bajo);
}

const char *Edicion::registro(qint64 i)
{
    return m_fichero->record(i);
}

TMensaje Edicion::mensaje(int n)
{
    const qint64 i = original(n);
    TMensaje m = decodificar(registro(i));
    const auto cambio = m_textos.find(i);
    if (cambio != m_textos.end())
        m.mensaje = cambio->second;
    return m;
}

void Edicion::cambiarTexto(int n, const QString &texto)
{
    const qint64 i = original(n);
    const QString nuevo = cut(texto, TMensaje::kCapacidadMensaje);
    if (decodificar(registro(i)).mensaje == nuevo)
        m_textos.erase(i);
    else
        m_textos[i] = nuevo;
}

void Edicion::borrar(int n)
{
    const qint64 i = original(n);
    m_textos.erase(i);
    m_borrados.insert(std::lower_bound(m_borrados.begin(), m_borrados.end(), i), i);
}

void Edicion::escribir()
{
    if (!cambiada())
        return;
    // A deleted message must not come back after a power cut and be sent: the folder's
    // entries are made lasting after the store goes or is renamed over.
    if (cuenta() == 0) {
        borrarFichero(m_ruta);
        durable::syncFolder(durable::folderOf(m_ruta));
        return;
    }
    // The new store is made a piece at a time in the order of its records: each record
    // comes from the old file, with its new text if it has one. No record lies after its
    // place in the old file, so even a store rewritten where it lies reads every record
    // before anything is written over it. A store with a change differs from the file, so
    // it is not compared with it first.
    constexpr qint64 R = kTamRegistro;
    const bool enSuSitio = replacesInPlace(m_ruta);
    QByteArray hecho;
    replaceFile(
        m_ruta, qint64(cuenta()) * R,
        [&](char *out, qint64 desde, qint64 largo) {
            const int primero = int(desde / R) + 1;
            const int ultimo = int((desde + largo - 1) / R) + 1;
            for (int n = primero; n <= ultimo; ++n) {
                const qint64 i = original(n);
                const auto cambio = m_textos.find(i);
                const char *r = registro(i);
                if (cambio != m_textos.end()) {
                    TMensaje m = decodificar(r);
                    m.mensaje = cambio->second;
                    hecho = codificar(m);
                    r = hecho.constData();
                }
                // The part of record n that falls in this piece.
                const qint64 inicio = qint64(n - 1) * R;
                const qint64 a = std::max(inicio, desde);
                const qint64 b = std::min(inicio + R, desde + largo);
                std::memcpy(out + (a - desde), r + (a - inicio), size_t(b - a));
            }
        },
        false);
    if (!enSuSitio)
        durable::syncFolder(durable::folderOf(m_ruta));
}

void borrarFichero(const QString &ruta)
{
    if (::unlink(QFile::encodeName(ruta).constData()) != 0 && errno != ENOENT) {
        IoError error = IoError::fromErrno(errno);
        error.setFile(ruta);
        throw error;
    }
}

} // namespace pulsara::almacen
