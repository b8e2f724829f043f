#include "phonebook/Listin.h"

#include "core/Mensaje.h"
#include "platform/Cp1252.h"
#include "platform/Durable.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace pulsara
{

namespace
{

constexpr int kCampos[] = {0, 51, 102};
// Records read from the file at a time while loading: a piece small enough to be read
// into the same memory again and again.
constexpr qint64 kRegistrosPorLectura = 420;
// The smallest block, and the size of a huge page.
constexpr size_t kPaso = size_t(64) << 10;
constexpr size_t kPaginaGrande = size_t(2) << 20;

size_t pagina()
{
    static const size_t tam = size_t(sysconf(_SC_PAGESIZE));
    return tam;
}

size_t redondear(size_t n)
{
    const size_t p = pagina();
    return (n + p - 1) / p * p;
}

QByteArray bytesDeCampo(const QString &texto)
{
    QByteArray bytes = cp1252::encode(texto);
    if (bytes.size() > TEntrada::kCapacidad)
        bytes.truncate(TEntrada::kCapacidad);
    return bytes;
}

void ponerCampo(char *destino, const QString &texto)
{
    const QByteArray bytes = bytesDeCampo(texto);
    destino[0] = char(bytes.size());
    std::memcpy(destino + 1, bytes.constData(), size_t(bytes.size()));
}

int largoDe(const char *campo)
{
    return std::min(int(uchar(campo[0])), TEntrada::kCapacidad);
}

QString leerCampo(const char *origen)
{
    return cp1252::decode(origen + 1, largoDe(origen));
}

// Names compared as unsigned Windows-1252 bytes, case-sensitive; when one name is the
// start of the other, the shorter comes first. Negative, zero or positive.
int compararBytes(const char *x, int nx, const char *y, int ny)
{
    const int comun = std::min(nx, ny);
    // memcmp compares as unsigned char.
    const int r = comun > 0 ? std::memcmp(x, y, size_t(comun)) : 0;
    return r != 0 ? r : nx - ny;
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

// ---------------------------------------------------------------- Bloque

Bloque::Bloque(const Bloque &otro)
{
    *this = otro;
}

Bloque &Bloque::operator=(const Bloque &otro)
{
    if (this != &otro) {
        m_usado = 0;
        reservar(otro.m_usado);
        if (otro.m_usado)
            std::memcpy(m_datos, otro.m_datos, otro.m_usado);
        m_usado = otro.m_usado;
    }
    return *this;
}

Bloque::Bloque(Bloque &&otro) noexcept
    : m_datos(otro.m_datos), m_usado(otro.m_usado), m_capacidad(otro.m_capacidad)
{
    otro.m_datos = nullptr;
    otro.m_usado = otro.m_capacidad = 0;
}

Bloque &Bloque::operator=(Bloque &&otro) noexcept
{
    if (this != &otro) {
        liberar();
        std::swap(m_datos, otro.m_datos);
        std::swap(m_usado, otro.m_usado);
        std::swap(m_capacidad, otro.m_capacidad);
    }
    return *this;
}

Bloque::~Bloque()
{
    liberar();
}

void Bloque::liberar()
{
    if (m_datos)
        ::munmap(m_datos, m_capacidad);
    m_datos = nullptr;
    m_usado = m_capacidad = 0;
}

void Bloque::vaciar()
{
    liberar();
}

void Bloque::reservar(size_t n)
{
    if (n <= m_capacidad)
        return;
    // Memory touched for the first time is dear, page by page: a large block takes huge
    // pages, aligned for them, so that each first touch readies 2 MiB at once. Only the
    // pages touched count as memory in use.
    const size_t capacidad = redondear(std::max({n, 2 * m_capacidad, kPaso}));
    const bool grande = capacidad >= kPaginaGrande;
    const size_t mapa = capacidad + (grande ? kPaginaGrande : 0);
    void *p = ::mmap(nullptr, mapa, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    char *inicio = static_cast<char *>(p);
    if (grande) {
        // Trim the mapping to an aligned run of the capacity asked for.
        char *alineado = reinterpret_cast<char *>(
            (reinterpret_cast<uintptr_t>(inicio) + kPaginaGrande - 1) & ~(kPaginaGrande - 1));
        if (alineado > inicio)
            ::munmap(inicio, size_t(alineado - inicio));
        const size_t cola = size_t(inicio + mapa - (alineado + capacidad));
        if (cola)
            ::munmap(alineado + capacidad, cola);
        inicio = alineado;
        ::madvise(inicio, capacidad, MADV_HUGEPAGE);
    }
    if (m_usado)
        std::memcpy(inicio, m_datos, m_usado);
    const size_t usado = m_usado;
    liberar();
    m_datos = inicio;
    m_capacidad = capacidad;
    m_usado = usado;
}

char *Bloque::crecer(size_t n)
{
    reservar(m_usado + n);
    char *p = m_datos + m_usado;
    m_usado += n;
    return p;
}

} // namespace listin

// ---------------------------------------------------------------- Listin

const char *Listin::bytes(int n) const
{
    return m_textos.datos() + posiciones()[n - 1];
}

TEntrada Listin::entrada(int n) const
{
    const char *e = bytes(n);
    const char *texto = e + 3;
    TEntrada t;
    t.nombre = cp1252::decode(texto, uchar(e[0]));
    texto += uchar(e[0]);
    t.destino = cp1252::decode(texto, uchar(e[1]));
    texto += uchar(e[1]);
    t.compania = cp1252::decode(texto, uchar(e[2]));
    return t;
}

QString Listin::nombre(int n) const
{
    const char *e = bytes(n);
    return cp1252::decode(e + 3, uchar(e[0]));
}

QString Listin::compania(int n) const
{
    const char *e = bytes(n);
    return cp1252::decode(e + 3 + uchar(e[0]) + uchar(e[1]), uchar(e[2]));
}

Listin::Posicion Listin::guardar(const QByteArray campos[3])
{
    const size_t largo = 3 + size_t(campos[0].size() + campos[1].size() + campos[2].size());
    const size_t p = m_textos.usado();
    if (p + largo > UINT32_MAX)
        throw std::bad_alloc();
    char *d = m_textos.crecer(largo);
    for (int i = 0; i < 3; ++i)
        d[i] = char(campos[i].size());
    d += 3;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(d, campos[i].constData(), size_t(campos[i].size()));
        d += campos[i].size();
    }
    return Posicion(p);
}

void Listin::colocar(int n, Posicion p)
{
    // Entry n goes in before the one that is now entry n.
    const int total = cuenta();
    m_posiciones.crecer(sizeof(Posicion));
    Posicion *pos = posiciones();
    std::memmove(pos + n, pos + n - 1, size_t(total - (n - 1)) * sizeof(Posicion));
    pos[n - 1] = p;
}

void Listin::anadir(const TEntrada &entrada)
{
    const QByteArray campos[3] = {bytesDeCampo(entrada.nombre), bytesDeCampo(entrada.destino),
                                  bytesDeCampo(entrada.compania)};
    colocar(cuenta() + 1, guardar(campos));
}

void Listin::insertar_entrada(const TEntrada &entrada)
{
    const TEntrada nueva = TEntrada::crear(entrada.nombre, entrada.destino, entrada.compania);
    const QByteArray clave = bytesDeCampo(nueva.nombre);
    const int total = cuenta();
    int n = 1;
    for (; n <= total; ++n) {
        const char *e = bytes(n);
        if (compararBytes(clave.constData(), int(clave.size()), e + 3, uchar(e[0])) <= 0)
            break;
    }
    const QByteArray campos[3] = {clave, bytesDeCampo(nueva.destino), bytesDeCampo(nueva.compania)};
    colocar(n, guardar(campos));
}

void Listin::cambiar(int n, const TEntrada &entrada)
{
    // The new texts go to the end of the block; the few bytes of the old ones stay unused.
    const QByteArray campos[3] = {bytesDeCampo(entrada.nombre), bytesDeCampo(entrada.destino),
                                  bytesDeCampo(entrada.compania)};
    const Posicion p = guardar(campos);
    posiciones()[n - 1] = p;
}

void Listin::borrar(int n)
{
    const int total = cuenta();
    Posicion *pos = posiciones();
    std::memmove(pos + n - 1, pos + n, size_t(total - n) * sizeof(Posicion));
    m_posiciones.recortar(size_t(total - 1) * sizeof(Posicion));
}

int Listin::buscarNombre(const QString &nombre) const
{
    // Names in the list are Windows-1252 texts: one that the code page cannot hold is none.
    if (!cp1252::canEncode(nombre))
        return 0;
    const QByteArray clave = cp1252::encode(nombre);
    const int total = cuenta();
    for (int n = 1; n <= total; ++n) {
        const char *e = bytes(n);
        if (uchar(e[0]) == clave.size() &&
            std::memcmp(e + 3, clave.constData(), size_t(clave.size())) == 0)
            return n;
    }
    return 0;
}

void Listin::cargar(const QString &ruta)
{
    if (durable::missing(ruta))
        return;
    try {
        // Opened for reading and writing, so a file the program could not save back fails
        // here.
        RawFile f(ruta, RawFile::Mode::ReadWrite);
        const qint64 tam = f.size();
        const qint64 enteros = tam / listin::kTamRegistro;
        // Room for the worst case: only the pages the texts fill are ever touched.
        m_posiciones.reservar(size_t(cuenta() + enteros) * sizeof(Posicion));
        m_textos.reservar(m_textos.usado() + size_t(enteros) * listin::kTamRegistro);
        for (qint64 hechos = 0; hechos < enteros;) {
            const qint64 registros = std::min(enteros - hechos, kRegistrosPorLectura);
            const QByteArray trozo = f.read(registros * listin::kTamRegistro);
            for (qint64 i = 0; i < registros; ++i) {
                const char *r = trozo.constData() + i * listin::kTamRegistro;
                const int largos[3] = {largoDe(r + kCampos[0]), largoDe(r + kCampos[1]),
                                       largoDe(r + kCampos[2])};
                const size_t p = m_textos.usado();
                if (p + 153 > UINT32_MAX)
                    throw std::bad_alloc();
                char *d = m_textos.crecer(3 + size_t(largos[0] + largos[1] + largos[2]));
                char *texto = d + 3;
                for (int c = 0; c < 3; ++c) {
                    d[c] = char(largos[c]);
                    std::memcpy(texto, r + kCampos[c] + 1, size_t(largos[c]));
                    texto += largos[c];
                }
                *reinterpret_cast<Posicion *>(m_posiciones.crecer(sizeof(Posicion))) = Posicion(p);
                ++m_leidas;
            }
            hechos += registros;
        }
        // A piece of a record at the end makes this read fail with "Read beyond end of
        // file" once the whole records before it are in the list.
        if (tam % listin::kTamRegistro)
            f.read(listin::kTamRegistro);
        f.close();
    } catch (...) {
        m_ilegible = true;
        throw;
    }
}

void Listin::escribirRegistros(char *r, int primero, int ultimo) const
{
    for (int n = primero; n <= ultimo; ++n, r += listin::kTamRegistro) {
        const char *e = bytes(n);
        const char *texto = e + 3;
        for (int c = 0; c < 3; ++c) {
            r[kCampos[c]] = e[c];
            std::memcpy(r + kCampos[c] + 1, texto, uchar(e[c]));
            texto += uchar(e[c]);
        }
    }
}

QByteArray Listin::registros() const
{
    QByteArray datos(qsizetype(cuenta()) * listin::kTamRegistro, '\0');
    escribirRegistros(datos.data(), 1, cuenta());
    return datos;
}

void Listin::salvar(const QString &ruta) const
{
    if (m_ilegible)
        return;
    const int total = cuenta();
    if (total == 0 && (m_leidas == 0 || !fileExists(ruta)))
        return;
    // The records are made a piece at a time, both for the comparison with the file and
    // for the writing: a large list needs no copy of the file in memory.
    constexpr qint64 R = listin::kTamRegistro;
    std::vector<char> trozo;
    replaceFile(ruta, qint64(total) * R, [&](char *out, qint64 desde, qint64 largo) {
        const int primero = int(desde / R);
        const int tras = int((desde + largo + R - 1) / R);
        trozo.assign(size_t(tras - primero) * size_t(R), '\0');
        escribirRegistros(trozo.data(), primero + 1, tras);
        std::memcpy(out, trozo.data() + (desde - qint64(primero) * R), size_t(largo));
    });
}

} // namespace pulsara
