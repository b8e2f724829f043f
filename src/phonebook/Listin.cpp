#include "phonebook/Listin.h"

#include "core/Mensaje.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>

namespace pulsara
{

namespace
{

constexpr int kCampos[] = {0, 51, 102};
// Records read from the file in one go while loading.
constexpr qint64 kRegistrosPorBloque = 512;

void ponerCampo(char *destino, const QString &texto)
{
    QByteArray bytes = cp1252::encode(texto);
    if (bytes.size() > TEntrada::kCapacidad)
        bytes.truncate(TEntrada::kCapacidad);
    destino[0] = char(bytes.size());
    std::memcpy(destino + 1, bytes.constData(), size_t(bytes.size()));
}

QString leerCampo(const char *origen)
{
    const int largo = std::min(int(uchar(origen[0])), TEntrada::kCapacidad);
    return cp1252::decode(origen + 1, largo);
}

} // namespace

TEntrada TEntrada::crear(const QString &nombre, const QString &destino, const QString &compania)
{
    return TEntrada{cut(nombre, kCapacidad), cut(destino, kCapacidad), cut(compania, kCapacidad)};
}

namespace listin
{

QByteArray codificar(const TEntrada &entrada)
{
    QByteArray registro(kTamRegistro, '\0');
    ponerCampo(registro.data() + kCampos[0], entrada.nombre);
    ponerCampo(registro.data() + kCampos[1], entrada.destino);
    ponerCampo(registro.data() + kCampos[2], entrada.compania);
    return registro;
}

TEntrada decodificar(const char *registro)
{
    return TEntrada{leerCampo(registro + kCampos[0]), leerCampo(registro + kCampos[1]),
                    leerCampo(registro + kCampos[2])};
}

namespace
{

// Names compared as unsigned Windows-1252 bytes, case-sensitive; when one name is the
// start of the other, the shorter comes first. Negative, zero or positive.
int compararBytes(const QByteArray &x, const QByteArray &y)
{
    const int comun = int(std::min(x.size(), y.size()));
    // memcmp compares as unsigned char.
    const int r = comun > 0 ? std::memcmp(x.constData(), y.constData(), size_t(comun)) : 0;
    if (r != 0)
        return r;
    return int(x.size() - y.size());
}

} // namespace

} // namespace listin

void Listin::anadir(const TEntrada &entrada)
{
    m_entradas.push_back(entrada);
}

void Listin::insertar_entrada(const TEntrada &entrada)
{
    const TEntrada nueva = TEntrada::crear(entrada.nombre, entrada.destino, entrada.compania);
    const QByteArray clave = cp1252::encode(nueva.nombre);
    auto donde = std::find_if(m_entradas.begin(), m_entradas.end(), [&](const TEntrada &e) {
        return listin::compararBytes(clave, cp1252::encode(e.nombre)) <= 0;
    });
    m_entradas.insert(donde, nueva);
}

void Listin::borrar(int n)
{
    m_entradas.erase(m_entradas.begin() + (n - 1));
    m_borradas = true;
}

int Listin::buscarNombre(const QString &nombre) const
{
    for (size_t i = 0; i < m_entradas.size(); ++i)
        if (m_entradas[i].nombre == nombre)
            return int(i + 1);
    return 0;
}

void Listin::cargar(const QString &ruta)
{
    if (!fileExists(ruta))
        return;
    // Opened for reading and writing, so a file the program could not save back fails here.
    RawFile f(ruta, RawFile::Mode::ReadWrite);
    const qint64 tam = f.size();
    qint64 pos = 0;
    while (pos < tam) {
        const qint64 registros =
            std::max<qint64>(1, std::min((tam - pos) / listin::kTamRegistro, kRegistrosPorBloque));
        // A piece of a record at the end makes this read fail with "Read beyond end of file"
        // once the whole records before it are in the list.
        const QByteArray bloque = f.read(registros * listin::kTamRegistro);
        for (qint64 i = 0; i < registros; ++i)
            m_entradas.push_back(
                listin::decodificar(bloque.constData() + i * listin::kTamRegistro));
        pos += bloque.size();
    }
    f.close();
}

void Listin::salvar(const QString &ruta) const
{
    const bool existe = fileExists(ruta);
    if (m_entradas.empty() && (!existe || !m_borradas))
        return;
    QByteArray datos;
    datos.reserve(qsizetype(m_entradas.size()) * listin::kTamRegistro);
    for (const TEntrada &e : m_entradas)
        datos.append(listin::codificar(e));
    replaceFile(ruta, datos);
}

} // namespace pulsara
