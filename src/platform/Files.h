#pragma once

// Whole files are written through their replacement, which comes with the raw file.
#include "platform/FileReplacement.h"
#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

// File access in which every step is checked: a failing open, read, write, seek or close
// throws IoError with the matching code and the file's path. A read that finds fewer bytes than
// asked for is "Read beyond end of file". Only regular files, or links to them, are data files: a
// folder, FIFO, socket or device fails at once with "File access denied" and is never waited on.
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
    // Exactly count bytes from the offset, leaving the position alone, or IoError(ReadBeyondEnd).
    QByteArray readAt(qint64 offset, qint64 count) const;
    // Writes the bytes at the offset, leaving the position alone, and waits until they are on
    // the disk: what a kill or a power cut must not undo.
    void writeAtSynced(qint64 offset, const QByteArray &data);
    // Waits until everything written is on the disk.
    void sync();
    void close();

private:
    // Runs one step; an IoError it throws names this file.
    template <typename Step> decltype(auto) step(Step &&run) const
    {
        try {
            return run();
        } catch (IoError &e) {
            if (e.file().isEmpty())
                e.setFile(m_path);
            throw;
        }
    }

    int m_fd = -1;
    QString m_path;
};

bool fileExists(const QString &path);
// Reads a whole existing file.
QByteArray readFile(const QString &path);
// Appends to a file, creating it when missing. The data go in whole or not at all: when a
// write fails, the file is cut back to its length before it. They are on the disk before it
// returns, and so is the file's name when it was made.
void appendToFile(const QString &path, const QByteArray &data);

} // namespace pulsara
