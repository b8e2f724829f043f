#include "store/Almacen.h"

#include "platform/Cp1252.h"
#include "platform/Files.h"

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
// Records read from the file in one go while loading.
constexpr qint64 kRegistrosPorBloque = 512;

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

std::vector<TMensaje> decodificarTodo(const QByteArray &bytes, bool *completo)
{
    const qsizetype registros = bytes.size() / kTamRegistro;
    std::vector<TMensaje> lista;
    lista.reserve(size_t(registros));
    for (qsizetype i = 0; i < registros; ++i)
        lista.push_back(decodificar(bytes.constData() + i * kTamRegistro));
    if (completo)
        *completo = bytes.size() % kTamRegistro == 0;
    return lista;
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
    if (fileExists(ruta)) {
        f.open(ruta, RawFile::Mode::ReadWrite);
        f.seek(f.size() / kTamRegistro * kTamRegistro);
    } else {
        f.open(ruta, RawFile::Mode::Create);
    }
    f.write(codificar(mensaje));
    ++almacenados;
    f.close();
}

void cargar(const QString &ruta, std::vector<TMensaje> &lista)
{
    if (!fileExists(ruta))
        return;
    RawFile f(ruta, RawFile::Mode::ReadWrite);
    const qint64 tam = f.size();
    qint64 pos = 0;
    while (pos < tam) {
        const qint64 registros =
            std::max<qint64>(1, std::min((tam - pos) / kTamRegistro, kRegistrosPorBloque));
        // A trailing piece makes this read fail with "Read beyond end of file" once the
        // whole records before it are in the list.
        const QByteArray bloque = f.read(registros * kTamRegistro);
        for (qint64 i = 0; i < registros; ++i)
            lista.push_back(decodificar(bloque.constData() + i * kTamRegistro));
        pos += bloque.size();
    }
    f.close();
}

void escribir(const QString &ruta, const std::vector<TMensaje> &lista)
{
    if (lista.empty()) {
        borrarFichero(ruta);
        return;
    }
    QByteArray datos;
    datos.reserve(qsizetype(lista.size()) * kTamRegistro);
    for (const TMensaje &m : lista)
        datos.append(codificar(m));
    // Nothing is written when the store would not change.
    if (fileExists(ruta)) {
        RawFile f(ruta, RawFile::Mode::ReadWrite);
        const bool igual = f.size() == datos.size() && f.readAll() == datos;
        f.close();
        if (igual)
            return;
    }
    replaceFile(ruta, datos);
}

void borrarFichero(const QString &ruta)
{
    if (::unlink(QFile::encodeName(ruta).constData()) != 0 && errno != ENOENT)
        throw IoError::fromErrno(errno);
}

} // namespace pulsara::almacen
