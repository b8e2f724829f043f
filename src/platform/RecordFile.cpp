#include "platform/RecordFile.h"

#include <QFile>

#include <algorithm>
#include <sys/stat.h>

namespace pulsara
{

namespace
{

// Bytes read at a time: a few tens of kilobytes, so that a view of a few rows reads little
// and a pass over every record makes few calls.
constexpr qint64 kBytesPerBlock = 64 * 1024;

} // namespace

RecordFile::RecordFile(const QString &path, int recordSize)
    : m_path(path), m_recordSize(recordSize), m_file(path, RawFile::Mode::ReadWrite)
{
    const qint64 bytes = m_file.size();
    m_count = bytes / m_recordSize;
    m_piece = bytes % m_recordSize != 0;
    m_fingerprint = fingerprint(path);
}

RecordFile::Fingerprint RecordFile::fingerprint(const QString &path)
{
    Fingerprint f;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return f;
    f.device = quint64(st.st_dev);
    f.inode = quint64(st.st_ino);
    f.size = st.st_size;
    f.seconds = st.st_mtim.tv_sec;
    f.nanoseconds = st.st_mtim.tv_nsec;
    return f;
}

bool RecordFile::unchanged() const
{
    return m_fingerprint.size >= 0 && fingerprint(m_path) == m_fingerprint;
}

const char *RecordFile::record(qint64 i)
{
    const qint64 inBlock = m_block.size() / m_recordSize;
    if (i < m_first || i >= m_first + inBlock) {
        const qint64 perBlock = std::max<qint64>(1, kBytesPerBlock / m_recordSize);
        m_first = i;
        m_block.clear();
        // Fewer bytes than the records it had when opened is "Read beyond end of file".
        m_block = m_file.readAt(i * m_recordSize, std::min(perBlock, m_count - i) * m_recordSize);
    }
    return m_block.constData() + (i - m_first) * m_recordSize;
}

} // namespace pulsara
