#pragma once

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// File access in which every step is checked: a failing open, read, write, seek or close
// throws IoError with the matching code. A read that finds fewer bytes than asked for is
// "Read beyond end of file". Only regular files, or links to them, are data files: a folder,
// FIFO, socket or device fails at once with "File access denied" and is never waited on.
namespace pulsara
{

class RawFile
{
public:
    enum class Mode {
        ReadOnly,  // an existing file, for reading
        ReadWrite, // an existing file, for reading and writing
        Create,    // created anew for reading and writing; an existing file is emptied
        Append,    // created if missing; every write goes to the end
    };

    RawFile() = default;
    RawFile(const QString &path, Mode mode) { open(path, mode); }
    ~RawFile();
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    void open(const QString &path, Mode mode);
    bool isOpen() const { return m_fd >= 0; }
    qint64 size() const;
    qint64 pos() const;
    void seek(qint64 offset);
    QByteArray read(qint64 count); // exactly count bytes or IoError(ReadBeyondEnd)
    QByteArray readAll();          // from the current position to the end
    void write(const QByteArray &data);
    // Cuts the file to the given length.
    void truncate(qint64 length);
    void close();

private:
    int m_fd = -1;
};

bool fileExists(const QString &path);
// Reads a whole existing file.
QByteArray readFile(const QString &path);
// Appends to a file, creating it when missing. The data go in whole or not at all: when a
// write fails, the file is cut back to its length before it.
void appendToFile(const QString &path, const QByteArray &data);
// Replaces a file's content in one step: the data go to a new file in the same folder,
// which is flushed to disk and then renamed over the old one. On any failure the old
// file stays as it was and the new one is removed. An existing file the user may not
// write is refused ("File access denied") and left alone. A file that already holds
// exactly these bytes is not written at all. A symbolic link stays a link: the file it
// points to is written, and created when missing. Where no new file can be made beside
// the old one (a folder the user may not write), the old file is rewritten in place, with
// the room for the new content taken first.
void replaceFile(const QString &path, const QByteArray &data);
// Content made piece by piece: writes the `length` bytes from offset `from` into `out`,
// which holds zeros.
using Contenido = std::function<void(char *out, qint64 from, qint64 length)>;
// replaceFile for content of `size` bytes made a piece at a time: for the comparison with
// the old file, and again for the writing, through one small buffer.
void replaceFile(const QString &path, qint64 size, const Contenido &contenido);
// Removes what an interrupted replaceFile of the named files may have left in the folder:
// the temporary files of its own naming (".name.XXXXXX").
void removeLeftoverTemporaries(const QString &folder, const QStringList &names);

} // namespace pulsara
