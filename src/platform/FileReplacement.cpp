#include "platform/FileReplacement.h"

#include "platform/IoError.h"
#include "platform/PosixFiles.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pulsara
{

using posix::fail;
using posix::native;
using posix::notAFile;
using posix::openDataFile;
using posix::readPiece;
using posix::writeAll;

namespace
{

// The path with every symbolic link along the last part followed: the file a chain of links
// ends at, whether or not it exists.
QByteArray followLinks(QByteArray path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            fail();
        if (n >= target.size()) // the link changed meanwhile; read it again
            continue;
        target.truncate(n);
        if (!target.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            target.prepend(slash >= 0 ? path.left(slash + 1) : QByteArray());
        }
        path = target;
    }
    errno = ELOOP;
    fail();
}

// True when the regular file at the path, of the given size, holds exactly the content of
// that size whose pieces `same` compares. The sizes are compared first; then the file is
// read in pieces into one small buffer, up to the first difference, so a large file costs
// no copy of its own.
bool holdsExactly(const QByteArray &path, qint64 size, qint64 contentSize,
                  const std::function<bool(const char *piece, qint64 from, qint64 n)> &same)
{
    if (size != contentSize)
        return false;
    int fd = -1;
    try {
        fd = openDataFile(path, O_RDONLY);
    } catch (const IoError &) {
        return false; // unreadable: written as usual
    }
    static constexpr qint64 kPiece = 64 * 1024;
    std::vector<char> piece(size_t(kPiece) + 1);
    bool equal = true;
    for (qint64 from = 0; equal && from < size; from += kPiece) {
        const qint64 n = qMin(size - from, kPiece);
        // Unreadable, shorter than it was, or different.
        equal = readPiece(fd, piece.data(), n) == n && same(piece.data(), from, n);
    }
    // A file that grew meanwhile does not hold the content either.
    if (equal)
        equal = readPiece(fd, piece.data(), 1) == 0;
    ::close(fd);
    return equal;
}

// The folder part of a path.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
}

QByteArray temporaryName(const QByteArray &folder, const QByteArray &name)
{
    static constexpr char chars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out = folder + "/." + name + '.';
    for (int i = 0; i < 6; ++i)
        out += chars[QRandomGenerator::global()->bounded(int(sizeof chars - 1))];
    return out;
}

// What a replacement writes: its size, and a way to write all of it to an open file.
struct Fuente {
    qint64 size;
    std::function<void(int fd)> write;
};

Fuente entera(const QByteArray &data)
{
    return {data.size(), [&data](int fd) { writeAll(fd, data.constData(), data.size()); }};
}

// Content made piece by piece goes out through one small buffer: a large file needs no
// copy of itself in memory.
Fuente porPiezas(qint64 size, const Contenido &contenido)
{
    return {size, [size, &contenido](int fd) {
                static constexpr qint64 kPiece = 256 * 1024;
                // The disk starts on what is written while the rest is still being made,
                // so the flush at the end has little left to wait for.
                static constexpr qint64 kTanda = 8 * 1024 * 1024;
                std::vector<char> piece(size_t(qMin(size, kPiece)));
                qint64 enviado = 0;
                for (qint64 from = 0; from < size; from += kPiece) {
                    const qint64 n = qMin(size - from, kPiece);
                    std::memset(piece.data(), 0, size_t(n));
                    contenido(piece.data(), from, n);
                    writeAll(fd, piece.data(), n);
                    if (from + n - enviado >= kTanda) {
                        ::sync_file_range(fd, off_t(enviado), off_t(from + n - enviado),
                                          SYNC_FILE_RANGE_WRITE);
                        enviado = from + n;
                    }
                }
            }};
}

// The content, flushed to disk and with the given permissions, in the open file.
void fill(int fd, const Fuente &fuente, mode_t mode)
{
    fuente.write(fd);
    if (::fsync(fd) != 0)
        fail();
    ::fchmod(fd, mode);
}

// A file without a name in the folder (it cannot outlive the process), filled with the data
// and then given a temporary name, which it holds only for the moment before the rename.
// An empty result with errno set when the file system has no such files.
QByteArray writeAnonymous(const QByteArray &folder, const QByteArray &name, const Fuente &fuente,
                          mode_t mode)
{
#ifdef O_TMPFILE
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    try {
        fill(fd, fuente, mode);
    } catch (...) {
        ::close(fd);
        throw;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray tmp = temporaryName(folder, name);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, tmp.constData(), AT_SYMLINK_FOLLOW) ==
            0) {
            if (::close(fd) != 0) {
                const int err = errno;
                ::unlink(tmp.constData());
                throw IoError::fromErrno(err);
            }
            return tmp;
        }
        if (errno != EEXIST)
            break;
    }
    const int err = errno;
    ::close(fd);
    errno = err;
    return {};
#else
    Q_UNUSED(folder);
    Q_UNUSED(name);
    Q_UNUSED(fuente);
    Q_UNUSED(mode);
    errno = EOPNOTSUPP;
    return {};
#endif
}

// A named temporary file in the folder, filled with the data. An empty result with errno
// set when no file can be made there.
QByteArray writeNamed(const QByteArray &folder, const QByteArray &name, const Fuente &fuente,
                      mode_t mode)
{
    QByteArray tmp = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return {};
    try {
        fill(fd, fuente, mode);
        if (::close(fd) != 0) {
            ::unlink(tmp.constData());
            fail();
        }
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.constData());
        throw;
    }
    return tmp;
}

// Rewrites an existing file where it lies. The room for the new content is taken before
// anything is written, so a full disk fails while the old content is still whole.
void rewriteInPlace(const QByteArray &path, const Fuente &fuente)
{
    const int fd = openDataFile(path, O_WRONLY);
    try {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            fail();
        if (fuente.size > st.st_size) {
            const int err = ::posix_fallocate(fd, 0, off_t(fuente.size));
            if (err != 0 && err != EOPNOTSUPP && err != EINVAL)
                throw IoError::fromErrno(err);
        }
        fuente.write(fd);
        if (::ftruncate(fd, off_t(fuente.size)) != 0 || ::fsync(fd) != 0)
            fail();
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        fail();
}

// The file a replacement goes to, checked before anything is written.
struct Destino {
    QByteArray path;
    bool exists = false;
    qint64 size = 0;
    mode_t mode = 0644;
};

Destino destino(const QString &target)
{
    // A file reached through a symbolic link is replaced where it really lies, so the
    // link stays a link; a link to nothing yet creates its target.
    Destino d;
    d.path = followLinks(native(target));
    struct stat st;
    d.exists = ::stat(d.path.constData(), &st) == 0;
    if (d.exists) {
        if (!S_ISREG(st.st_mode))
            notAFile();
        // A rename ignores the old file's own write protection; the user's mark must hold.
        if (::access(d.path.constData(), W_OK) != 0)
            fail();
        d.size = st.st_size;
        // Keep the permissions of the file being replaced.
        d.mode = st.st_mode & 07777;
    }
    return d;
}

void replaceAt(const Destino &d, const Fuente &fuente)
{
    const QByteArray &path = d.path;
    const QByteArray folder = folderOf(path);
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);

    QByteArray tmp = writeAnonymous(folder, name, fuente, d.mode);
    if (tmp.isEmpty())
        tmp = writeNamed(folder, name, fuente, d.mode);
    if (tmp.isEmpty()) {
        // No new file can be made in a folder the user may not write: the old file, which
        // may be written, is rewritten where it lies.
        if (d.exists && (errno == EACCES || errno == EPERM)) {
            rewriteInPlace(path, fuente);
            return;
        }
        fail();
    }
    if (::rename(tmp.constData(), path.constData()) != 0) {
        const int err = errno;
        ::unlink(tmp.constData());
        throw IoError::fromErrno(err);
    }
}

} // namespace

void replaceFile(const QString &target, const QByteArray &data)
{
    const Destino d = destino(target);
    if (d.exists && holdsExactly(d.path, d.size, data.size(),
                                 [&data](const char *piece, qint64 from, qint64 n) {
                                     return std::memcmp(piece, data.constData() + from,
                                                        size_t(n)) == 0;
                                 }))
        return;
    replaceAt(d, entera(data));
}

void replaceFile(const QString &target, qint64 size, const Contenido &contenido, bool comparar)
{
    const Destino d = destino(target);
    if (d.exists && comparar) {
        std::vector<char> hecho;
        const bool igual =
            holdsExactly(d.path, d.size, size, [&](const char *piece, qint64 from, qint64 n) {
                hecho.assign(size_t(n), '\0');
                contenido(hecho.data(), from, n);
                return std::memcmp(piece, hecho.data(), size_t(n)) == 0;
            });
        if (igual)
            return;
    }
    replaceAt(d, porPiezas(size, contenido));
}

bool replacesInPlace(const QString &target)
{
    // As the process acts now (its effective user), which is what the writing will meet.
    return ::faccessat(AT_FDCWD, folderOf(followLinks(native(target))).constData(), W_OK | X_OK,
                       AT_EACCESS) != 0;
}

void removeLeftoverTemporaries(const QString &folder, const QStringList &names)
{
    // ".<name>." and six letters or digits, case as written.
    std::vector<std::string> prefijos;
    for (const QString &name : names)
        prefijos.push_back('.' + native(name).toStdString() + '.');
    const auto temporal = [&prefijos](const char *entry) {
        const size_t largo = std::strlen(entry);
        for (const std::string &p : prefijos) {
            if (largo != p.size() + 6 || std::strncmp(entry, p.data(), p.size()) != 0)
                continue;
            for (size_t i = p.size(); i < largo; ++i) {
                const char c = entry[i];
                if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                    return false;
            }
            return true;
        }
        return false;
    };
    const QByteArray carpeta = native(folder);
    DIR *dir = ::opendir(carpeta.isEmpty() ? "." : carpeta.constData());
    if (!dir)
        return;
    while (const dirent *e = ::readdir(dir)) {
        if (!temporal(e->d_name))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace pulsara
