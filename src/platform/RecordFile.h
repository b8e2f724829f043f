#pragma once

#include "platform/Files.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace pulsara
{

// A data file of fixed-size records, kept open so that any record can be read when it is
// wanted instead of all of them at once. Records are read a block at a time and the last
// block is kept, so reading records one after another costs one read per block.
class RecordFile
{
public:
    // Opens an existing file for reading and writing, as the program opens the data files it
    // may write back, and takes the number of whole records it holds. A failing open throws
    // IoError.
    RecordFile(const QString &path, int recordSize);
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    const QString &path() const { return m_path; }
    // Whole records when the file was opened.
    qint64 count() const { return m_count; }
    // The file ended in a piece shorter than a record.
    bool hasTrailingPiece() const { return m_piece; }

    // Record i, 0 <= i < count(); the bytes hold until the next read. A failing read,
    // or a file cut short since it was opened, throws IoError.
    const char *record(qint64 i);

    // The path it was opened by still names the file as it was then: the same file, size
    // and time of the last change. What was read from it is then still what it holds.
    bool unchanged() const;

private:
    struct Fingerprint {
        quint64 device = 0, inode = 0;
        qint64 size = -1, seconds = 0, nanoseconds = 0;
        bool operator==(const Fingerprint &o) const
        {
            return device == o.device && inode == o.inode && size == o.size &&
                   seconds == o.seconds && nanoseconds == o.nanoseconds;
        }
    };
    static Fingerprint fingerprint(const QString &path);

    QString m_path;
    int m_recordSize;
    RawFile m_file;
    qint64 m_count = 0;
    bool m_piece = false;
    Fingerprint m_fingerprint;
    QByteArray m_block;
    qint64 m_first = 0;
};

} // namespace pulsara
