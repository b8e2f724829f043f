#include "platform/Registros.h"

#include <QFile>

#include <algorithm>
#include <sys/stat.h>

namespace pulsara
{

namespace
{

// Records read at a time: a few tens of kilobytes, so that a view of a few rows reads little
// and a pass over every record makes few calls.
constexpr qint64 kBytesPorBloque = 64 * 1024;

} // namespace

FicheroDeRegistros::FicheroDeRegistros(const QString &ruta, int tamRegistro)
    : m_ruta(ruta), m_tam(tamRegistro), m_fichero(ruta, RawFile::Mode::ReadWrite)
{
    const qint64 tam = m_fichero.size();
    m_registros = tam / m_tam;
    m_trozo = tam % m_tam != 0;
    m_huella = huella(ruta);
}

FicheroDeRegistros::Huella FicheroDeRegistros::huella(const QString &ruta)
{
    Huella h;
    struct stat st;
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0)
        return h;
    h.dispositivo = quint64(st.st_dev);
    h.inodo = quint64(st.st_ino);
    h.tam = st.st_size;
    h.segundos = st.st_mtim.tv_sec;
    h.nanosegundos = st.st_mtim.tv_nsec;
    return h;
}

bool FicheroDeRegistros::sinCambios() const
{
    return m_huella.tam >= 0 && huella(m_ruta) == m_huella;
}

const char *FicheroDeRegistros::registro(qint64 i)
{
    const qint64 enBloque = m_bloque.size() / m_tam;
    if (i < m_primero || i >= m_primero + enBloque) {
        const qint64 porBloque = std::max<qint64>(1, kBytesPorBloque / m_tam);
        m_primero = i;
        m_bloque.clear();
        // Fewer bytes than the records it had when opened is "Read beyond end of file".
        m_bloque = m_fichero.readAt(i * m_tam, std::min(porBloque, m_registros - i) * m_tam);
    }
    return m_bloque.constData() + (i - m_primero) * m_tam;
}

} // namespace pulsara
