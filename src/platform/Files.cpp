/*
 * Holds the posix helpers and RawFile, a descriptor wrapper that runs every operation through step
 * so that an IoError carries the file's path. openDataFile is how RawFile and the replacement code
 * open files. It refuses anything but a regular file, both before and after opening, and opens
 * non-blocking so that a FIFO cannot hang it. readFile and appendToFile build on RawFile.
 */
#include "platform/Files.h"

#include "platform/Durable.h"
#include "platform/PosixFiles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pulsara
{

namespace posix
{

void fail()
{
    throw IoError::fromErrno(errno);
}

void notAFile()
{
    throw IoError(IoError::AccessDenied);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

void writeAll(int fd, const char *data, qint64 size)
{
    // write may take fewer bytes than asked, so the loop continues from where it stopped. EINTR
    // retries without advancing.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail();
        }
        data += n;
        size -= n;
    }
}

int openDataFile(const QByteArray &path, int flags, mode_t mode)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        notAFile();
    // O_NONBLOCK keeps open from waiting on a FIFO with no peer; it is cleared once the descriptor
    // proves to be a regular file.
    const int fd = ::open(path.constData(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) {
        // A FIFO nobody reads, or a socket.
        if (errno == ENXIO || errno == ENODEV)
            notAFile();
        fail();
    }
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    // Checked again on the descriptor, because the name may have changed between stat and open.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        notAFile();
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    return fd;
}

// Returns fewer than n only at end of file, and -1 on a read error; it never throws. holdsExactly
// compares the count with n.
qint64 readPiece(int fd, char *out, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, out + got, size_t(n - got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

} // namespace posix

using posix::fail;
using posix::native;
using posix::openDataFile;
using posix::writeAll;

RawFile::~RawFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RawFile::open(const QString &path, Mode mode)
{
    m_path = path;
    step([&] {
        int flags = 0;
        switch (mode) {
        case Mode::ReadOnly:
            flags = O_RDONLY;
            break;
        case Mode::ReadWrite:
            flags = O_RDWR;
            break;
        case Mode::Create:
            flags = O_RDWR | O_CREAT | O_TRUNC;
            break;
        case Mode::Append:
            flags = O_WRONLY | O_CREAT | O_APPEND;
            break;
        }
        m_fd = openDataFile(native(path), flags);
    });
}

qint64 RawFile::size() const
{
    return step([&] {
        struct stat st;
        if (::fstat(m_fd, &st) != 0)
            fail();
        return st.st_size;
    });
}

qint64 RawFile::pos() const
{
    return step([&] {
        const off_t p = ::lseek(m_fd, 0, SEEK_CUR);
        if (p < 0)
            fail();
        return p;
    });
}

void RawFile::seek(qint64 offset)
{
    step([&] {
        if (::lseek(m_fd, off_t(offset), SEEK_SET) < 0)
            fail();
    });
}

QByteArray RawFile::read(qint64 count)
{
    // Goes through readAt, so a short file throws ReadBeyondEnd before the position moves. Reading
    // 5 bytes from position 10 leaves the position at 15.
    const qint64 at = pos();
    QByteArray out = readAt(at, count);
    seek(at + count);
    return out;
}

QByteArray RawFile::readAll()
{
    const qint64 rest = size() - pos();
    return rest > 0 ? read(rest) : QByteArray();
}

void RawFile::write(const QByteArray &data)
{
    step([&] { writeAll(m_fd, data.constData(), data.size()); });
}

void RawFile::truncate(qint64 length)
{
    step([&] {
        if (::ftruncate(m_fd, off_t(length)) != 0)
            fail();
    });
}

QByteArray RawFile::readAt(qint64 offset, qint64 count) const
{
    return step([&] {
        QByteArray out(count, Qt::Uninitialized);
        qint64 got = 0;
        while (got < count) {
            const ssize_t n =
                ::pread(m_fd, out.data() + got, size_t(count - got), off_t(offset + got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail();
            }
            // pread returning 0 means end of file. Exactly count bytes are promised, so this is an
            // error, not a short result.
            if (n == 0)
                throw IoError(IoError::ReadBeyondEnd);
            got += n;
        }
        return out;
    });
}

void RawFile::writeAtSynced(qint64 offset, const QByteArray &data)
{
    step([&] {
        qint64 done = 0;
        while (done < data.size()) {
            const ssize_t n = ::pwrite(m_fd, data.constData() + done, size_t(data.size() - done),
                                       off_t(offset + done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail();
            }
            done += n;
        }
        // fdatasync waits only for the data and what is needed to read it back, not for every
        // metadata change.
        if (::fdatasync(m_fd) != 0)
            fail();
    });
}

void RawFile::sync()
{
    step([&] {
        if (::fsync(m_fd) != 0)
            fail();
    });
}

void RawFile::close()
{
    step([&] {
        // m_fd is cleared before close, so a failing close still leaves the object closed and the
        // destructor does not close it again.
        const int fd = m_fd;
        m_fd = -1;
        if (fd >= 0 && ::close(fd) != 0)
            fail();
    });
}

bool fileExists(const QString &path)
{
    struct stat st;
    // stat follows links, so a link to a file counts. A folder does not count, but a FIFO or
    // device does.
    return ::stat(native(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

QByteArray readFile(const QString &path)
{
    RawFile f(path, RawFile::Mode::ReadOnly);
    QByteArray data = f.readAll();
    f.close();
    return data;
}

void appendToFile(const QString &path, const QByteArray &data)
{
    // Checked before opening, because the Append open creates the file and the name would always
    // be taken afterwards.
    const bool nuevo = !durable::nameTaken(path);
    RawFile f(path, RawFile::Mode::Append);
    const qint64 before = f.size();
    try {
        f.write(data);
        f.sync();
    } catch (const IoError &) {
        // No cut entry for the next one to be joined to.
        try {
            // Cuts off a partial entry. If the truncate fails too, the original write error is
            // still the one thrown.
            f.truncate(before);
        } catch (const IoError &) {
        }
        throw;
    }
    f.close();
    // Only a newly made name needs the folder synced; appending to an existing file changes no
    // folder entry.
    if (nuevo)
        durable::syncFolder(durable::folderOf(path));
}

} // namespace pulsara
