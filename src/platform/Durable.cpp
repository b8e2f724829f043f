/*
 * POSIX calls that make file creation and removal survive a crash. Each one changes a folder entry
 * and then fsyncs the folder that holds it. The name checks use lstat, so a symbolic link's own
 * name is judged, not its target. Failures become IoError through posix::fail.
 */
#include "platform/Durable.h"

#include "platform/PosixFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pulsara::durable
{

using posix::fail;
using posix::native;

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
        // errno is saved because close may overwrite it.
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
    // The file's own fsync does not make its new name lasting, so the folder is synced as well.
    syncFolder(folderOf(path));
}

void removeSynced(const QString &path)
{
    if (::unlink(native(path).constData()) != 0) {
        // Already gone: no entry changed, so the folder is not synced.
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
    // A link whose target lookup fails for any other reason, such as ELOOP, does not count as
    // dangling.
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
