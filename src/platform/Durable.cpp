#include "platform/Durable.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pulsara::durable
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

} // namespace

SyncedFile::~SyncedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SyncedFile::open(const QString &path)
{
    close();
    const QByteArray p = native(path);
    struct stat st;
    if (::stat(p.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw IoError(IoError::AccessDenied);
    // Without waiting on a FIFO that slipped in meanwhile.
    const int fd = ::open(p.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENXIO || errno == ENODEV)
            throw IoError(IoError::AccessDenied);
        fail();
    }
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(IoError::AccessDenied);
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    m_fd = fd;
}

qint64 SyncedFile::size() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        fail();
    return st.st_size;
}

qint64 SyncedFile::readSome(qint64 offset, char *out, qint64 count) const
{
    qint64 got = 0;
    while (got < count) {
        const ssize_t n = ::pread(m_fd, out + got, size_t(count - got), off_t(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail();
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

QByteArray SyncedFile::readAt(qint64 offset, qint64 count) const
{
    QByteArray out(count, Qt::Uninitialized);
    if (readSome(offset, out.data(), count) != count)
        throw IoError(IoError::ReadBeyondEnd);
    return out;
}

void SyncedFile::writeAtSynced(qint64 offset, const QByteArray &data)
{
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
    if (::fdatasync(m_fd) != 0)
        fail();
}

void SyncedFile::truncateSynced(qint64 length)
{
    if (::ftruncate(m_fd, off_t(length)) != 0 || ::fsync(m_fd) != 0)
        fail();
}

void SyncedFile::close()
{
    const int fd = m_fd;
    m_fd = -1;
    if (fd >= 0 && ::close(fd) != 0)
        fail();
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail();
    // Some file systems cannot sync a folder; what they hold is as lasting as it gets.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        const int err = errno;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    ::close(fd);
}

void createSynced(const QString &path)
{
    const int fd =
        ::open(native(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        fail();
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        throw IoError::fromErrno(err);
    }
    if (::close(fd) != 0)
        fail();
    syncFolder(folderOf(path));
}

void removeSynced(const QString &path)
{
    if (::unlink(native(path).constData()) != 0) {
        if (errno == ENOENT)
            return;
        fail();
    }
    syncFolder(folderOf(path));
}

bool nameTaken(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

bool danglingLink(const QString &path)
{
    const QByteArray p = native(path);
    struct stat st;
    if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    return ::stat(p.constData(), &st) != 0 && errno == ENOENT;
}

bool missing(const QString &path)
{
    return !nameTaken(path) || danglingLink(path);
}

bool folderWritable(const QString &folder)
{
    return ::faccessat(AT_FDCWD, native(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace pulsara::durable
