#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The system calls under the raw file and the replacement of a file, shared by the two.
// Every failure throws IoError with the matching code.
namespace pulsara::posix
{

// Throws the IoError of the current errno.
[[noreturn]] void fail();
// Anything but a regular file: a folder, FIFO, socket or device.
[[noreturn]] void notAFile();
QByteArray native(const QString &path);
void writeAll(int fd, const char *data, qint64 size);
// Opens a data file without ever waiting on it: a FIFO without a writer or a device could
// block the open or the first read. A path that is there but holds no regular file is
// refused before it is opened, and again after, in case it changed in between.
int openDataFile(const QByteArray &path, int flags, mode_t mode = 0666);
// Reads exactly n bytes, or fewer only at the end of the file; -1 on an error.
qint64 readPiece(int fd, char *out, qint64 n);

} // namespace pulsara::posix
