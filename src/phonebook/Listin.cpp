#include "phonebook/Listin.h"

#include "core/Mensaje.h"
#include "platform/Cp1252.h"
#include "platform/Durable.h"
#include "platform/Files.h"
#include "platform/RecordFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace pulsara
{

namespace
{

constexpr int kCampos[] = {0, 51, 102};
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

int Listin::cuenta() const
{
    if (m_enOrden)
        return int(m_fichero->count());
    return int(m_referencias.usado() / sizeof(Referencia));
}

Listin::Campos Listin::campos(int n) const
{
    Campos c;
    const Referencia ref = m_enOrden ? Referencia(n - 1) : referencias()[n - 1];
    if (ref & kEnMemoria) {
        const char *e = m_textos.datos() + (ref & ~kEnMemoria);
        const char *texto = e + 3;
        for (int i = 0; i < 3; ++i) {
            c.texto[i] = texto;
            c.largo[i] = uchar(e[i]);
            texto += c.largo[i];
        }
    } else {
        c = camposDe(m_fichero->record(qint64(ref)));
    }
    return c;
}

Listin::Campos Listin::camposDe(const char *registro)
{
    Campos c;
    for (int i = 0; i < 3; ++i) {
        c.texto[i] = registro + kCampos[i] + 1;
        c.largo[i] = largoDe(registro + kCampos[i]);
    }
    return c;
}

TEntrada Listin::entrada(int n) const
{
    const Campos c = campos(n);
    return TEntrada{cp1252::decode(c.texto[0], c.largo[0]), cp1252::decode(c.texto[1], c.largo[1]),
                    cp1252::decode(c.texto[2], c.largo[2])};
}

QString Listin::nombre(int n) const
{
    const Campos c = campos(n);
    return cp1252::decode(c.texto[0], c.largo[0]);
}

QString Listin::compania(int n) const
{
    const Campos c = campos(n);
    return cp1252::decode(c.texto[2], c.largo[2]);
}

void Listin::indexar()
{
    if (!m_enOrden)
        return;
    const int total = cuenta();
    m_referencias.reservar(size_t(total) * sizeof(Referencia));
    auto *refs =
        reinterpret_cast<Referencia *>(m_referencias.crecer(size_t(total) * sizeof(Referencia)));
    for (int i = 0; i < total; ++i)
        refs[i] = Referencia(i);
    m_enOrden = false;
}

Listin::Referencia Listin::guardar(const QByteArray campos[3])
{
    const size_t largo = 3 + size_t(campos[0].size() + campos[1].size() + campos[2].size());
    const size_t p = m_textos.usado();
    if (p + largo > kEnMemoria)
        throw std::bad_alloc();
    char *d = m_textos.crecer(largo);
    for (int i = 0; i < 3; ++i)
        d[i] = char(campos[i].size());
    d += 3;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(d, campos[i].constData(), size_t(campos[i].size()));
        d += campos[i].size();
    }
    return Referencia(p) | kEnMemoria;
}

void Listin::colocar(int n, Referencia p)
{
    // Entry n goes in before the one that is now entry n.
    indexar();
    const int total = cuenta();
    m_referencias.crecer(sizeof(Referencia));
    Referencia *refs = referencias();
    std::memmove(refs + n, refs + n - 1, size_t(total - (n - 1)) * sizeof(Referencia));
    refs[n - 1] = p;
    m_cambiada = true;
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
        const Campos c = campos(n);
        if (compararBytes(clave.constData(), int(clave.size()), c.texto[0], c.largo[0]) <= 0)
            break;
    }
    const QByteArray campos[3] = {clave, bytesDeCampo(nueva.destino), bytesDeCampo(nueva.compania)};
    colocar(n, guardar(campos));
}

void Listin::cambiar(int n, const TEntrada &entrada)
{
    const QByteArray nuevos[3] = {bytesDeCampo(entrada.nombre), bytesDeCampo(entrada.destino),
                                  bytesDeCampo(entrada.compania)};
    const Campos c = campos(n);
    bool igual = true;
    for (int i = 0; i < 3 && igual; ++i)
        igual = c.largo[i] == nuevos[i].size() &&
                std::memcmp(c.texto[i], nuevos[i].constData(), size_t(c.largo[i])) == 0;
    if (igual)
        return;
    // The new texts go to the end of the block; the few bytes of old ones stay unused.
    const Referencia p = guardar(nuevos);
    indexar();
    referencias()[n - 1] = p;
    m_cambiada = true;
}

void Listin::borrar(int n)
{
    indexar();
    const int total = cuenta();
    Referencia *refs = referencias();
    std::memmove(refs + n - 1, refs + n, size_t(total - n) * sizeof(Referencia));
    m_referencias.recortar(size_t(total - 1) * sizeof(Referencia));
    m_cambiada = true;
}

int Listin::buscarNombre(const QString &nombre) const
{
    // Names in the list are Windows-1252 texts: one that the code page cannot hold is none.
    if (!cp1252::canEncode(nombre))
        return 0;
    const QByteArray clave = cp1252::encode(nombre);
    const int total = cuenta();
    for (int n = 1; n <= total; ++n) {
        const Campos c = campos(n);
        if (c.largo[0] == clave.size() &&
            std::memcmp(c.texto[0], clave.constData(), size_t(clave.size())) == 0)
            return n;
    }
    return 0;
}

void Listin::cargar(const QString &ruta)
{
    if (durable::missing(ruta))
        return;
    std::shared_ptr<RecordFile> fichero;
    try {
        // Opened for reading and writing, so a file the program could not save back fails
        // here.
        fichero = std::make_shared<RecordFile>(ruta, listin::kTamRegistro);
    } catch (...) {
        m_ilegible = true;
        throw;
    }
    const qint64 registros = fichero->count();
    if (registros > qint64(INT32_MAX) - cuenta())
        throw std::bad_alloc();
    if (!m_fichero && cuenta() == 0) {
        // The usual case: the list is the file.
        m_fichero = fichero;
        m_enOrden = true;
    } else if (!m_fichero) {
        // After entries of its own: they stay first, the file's records follow.
        m_fichero = fichero;
        m_referencias.reservar(m_referencias.usado() + size_t(registros) * sizeof(Referencia));
        for (qint64 i = 0; i < registros; ++i)
            *reinterpret_cast<Referencia *>(m_referencias.crecer(sizeof(Referencia))) =
                Referencia(i);
        m_cambiada = true;
    } else {
        // A second file: its entries are copied in.
        for (qint64 i = 0; i < registros; ++i) {
            const Campos f = camposDe(fichero->record(i));
            QByteArray c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = QByteArray(f.texto[k], f.largo[k]);
            colocar(cuenta() + 1, guardar(c));
        }
    }
    m_leidas += int(registros);
    // A piece of a record at the end fails the load once the whole records before it are in
    // the list.
    if (fichero->hasTrailingPiece()) {
        m_ilegible = true;
        IoError trozo(IoError::ReadBeyondEnd);
        trozo.setFile(ruta);
        throw trozo;
    }
}

bool Listin::mismasEntradas() const
{
    const int total = cuenta();
    if (!m_fichero || total != m_fichero->count())
        return false;
    if (m_enOrden)
        return true;
    // Only an entry that is not the file's own record in its own place is read: the cost
    // follows the changes, not the size of the list.
    const Referencia *refs = referencias();
    char nuestro[listin::kTamRegistro];
    char suyo[listin::kTamRegistro];
    for (int n = 1; n <= total; ++n) {
        if (refs[n - 1] == Referencia(n - 1))
            continue;
        std::memset(nuestro, 0, sizeof nuestro);
        escribirRegistro(nuestro, n);
        std::memset(suyo, 0, sizeof suyo);
        ponerRegistro(suyo, camposDe(m_fichero->record(n - 1)));
        if (std::memcmp(nuestro, suyo, sizeof nuestro) != 0)
            return false;
    }
    return true;
}

void Listin::ponerRegistro(char *r, const Campos &c)
{
    for (int i = 0; i < 3; ++i) {
        r[kCampos[i]] = char(c.largo[i]);
        std::memcpy(r + kCampos[i] + 1, c.texto[i], size_t(c.largo[i]));
    }
}

void Listin::escribirRegistro(char *r, int n) const
{
    ponerRegistro(r, campos(n));
}

QByteArray Listin::registros() const
{
    QByteArray datos(qsizetype(cuenta()) * listin::kTamRegistro, '\0');
    for (int n = 1; n <= cuenta(); ++n)
        escribirRegistro(datos.data() + qsizetype(n - 1) * listin::kTamRegistro, n);
    return datos;
}

void Listin::salvar(const QString &ruta)
{
    if (m_ilegible)
        return;
    const int total = cuenta();
    if (total == 0 && (m_leidas == 0 || !fileExists(ruta)))
        return;
    const bool mismoFichero = m_fichero && m_fichero->path() == ruta;
    // Whether the file needs writing is decided by the entries where the file is still the
    // one loaded (a change undone writes nothing), by its bytes elsewhere.
    const bool intacto = mismoFichero && m_fichero->unchanged();
    if (intacto && (!m_cambiada || mismasEntradas())) {
        m_cambiada = false;
        return;
    }
    // The records are made a piece at a time, both for the comparison with the file and
    // for the writing, most of them from the records of the file loaded: a large list needs
    // no copy of the file in memory. Where the file can only be rewritten where it lies (it
    // really lies, past any link, in a folder the user may not write) the records of the
    // file would be read after they were written over, so they are all made first.
    if (m_fichero && replacesInPlace(ruta)) {
        replaceFile(ruta, registros());
    } else {
        constexpr qint64 R = listin::kTamRegistro;
        char registro[listin::kTamRegistro];
        replaceFile(
            ruta, qint64(total) * R,
            [&](char *out, qint64 desde, qint64 largo) {
                const int primero = int(desde / R) + 1;
                const int ultimo = int((desde + largo - 1) / R) + 1;
                for (int n = primero; n <= ultimo; ++n) {
                    const qint64 inicio = qint64(n - 1) * R;
                    if (inicio >= desde && inicio + R <= desde + largo) {
                        escribirRegistro(out + (inicio - desde), n);
                        continue;
                    }
                    // A record across the edge of the piece.
                    std::memset(registro, 0, sizeof registro);
                    escribirRegistro(registro, n);
                    const qint64 a = std::max(inicio, desde);
                    const qint64 b = std::min(inicio + R, desde + largo);
                    std::memcpy(out + (a - desde), registro + (a - inicio), size_t(b - a));
                }
            },
            !intacto);
    }
    if (!mismoFichero)
        return;
    // The file now holds the list: it is read from the new file from here on, and the old
    // one, which only this process still held, is let go.
    try {
        auto nuevo = std::make_shared<RecordFile>(ruta, listin::kTamRegistro);
        if (nuevo->count() != total || nuevo->hasTrailingPiece())
            return;
        m_fichero = std::move(nuevo);
        m_enOrden = true;
        m_referencias.vaciar();
        m_textos.vaciar();
        m_cambiada = false;
    } catch (const IoError &) {
        // The list as it stands is still right; the next close writes it again.
    }
}

} // namespace pulsara
