#include "platform/Files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pulsara
{

namespace
{

[[noreturn]] void fail()
{
    throw IoError::fromErrno(errno);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

void writeAll(int fd, const char *data, qint64 size)
{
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

} // namespace

RawFile::~RawFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void RawFile::open(const QString &path, Mode mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    case Mode::Create:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    case Mode::Append:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    }
    const int fd = ::open(native(path).constData(), flags, 0666);
    if (fd < 0)
        fail();
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw IoError(IoError::AccessDenied);
    }
    m_fd = fd;
}

qint64 RawFile::size() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        fail();
    return st.st_size;
}

qint64 RawFile::pos() const
{
    const off_t p = ::lseek(m_fd, 0, SEEK_CUR);
    if (p < 0)
        fail();
    return p;
}

void RawFile::seek(qint64 offset)
{
    if (::lseek(m_fd, off_t(offset), SEEK_SET) < 0)
        fail();
}

QByteArray RawFile::read(qint64 count)
{
    QByteArray out(count, Qt::Uninitialized);
    qint64 got = 0;
    while (got < count) {
        const ssize_t n = ::read(m_fd, out.data() + got, size_t(count - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail();
        }
        if (n == 0)
            throw IoError(IoError::ReadBeyondEnd);
        got += n;
    }
    return out;
}

QByteArray RawFile::readAll()
{
    const qint64 rest = size() - pos();
    return rest > 0 ? read(rest) : QByteArray();
}

void RawFile::write(const QByteArray &data)
{
    writeAll(m_fd, data.constData(), data.size());
}

void RawFile::close()
{
    const int fd = m_fd;
    m_fd = -1;
    if (fd >= 0 && ::close(fd) != 0)
        fail();
}

bool fileExists(const QString &path)
{
    struct stat st;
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
    RawFile f(path, RawFile::Mode::Append);
    f.write(data);
    f.close();
}

void replaceFile(const QString &target, const QByteArray &data)
{
    // A file reached through a symbolic link is replaced where it really lies, so the
    // link stays a link.
    const QFileInfo linkInfo(target);
    const QString path =
        linkInfo.isSymLink() && linkInfo.exists() ? linkInfo.canonicalFilePath() : target;
    // A rename ignores the old file's own write protection; the user's mark must hold.
    if (fileExists(path) && ::access(native(path).constData(), W_OK) != 0)
        fail();
    const QFileInfo info(path);
    QByteArray tmpl = native(info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') +
                             info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        fail();
    bool closed = false;
    try {
        writeAll(fd, data.constData(), data.size());
        if (::fsync(fd) != 0)
            fail();
        // Keep the permissions of the file being replaced, or the usual ones for a new file.
        struct stat st;
        const mode_t mode =
            ::stat(native(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        ::fchmod(fd, mode);
        closed = true;
        if (::close(fd) != 0)
            fail();
    } catch (...) {
        if (!closed)
            ::close(fd);
        ::unlink(tmpl.constData());
        throw;
    }
    if (::rename(tmpl.constData(), native(path).constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        throw IoError::fromErrno(err);
    }
}

} // namespace pulsara
