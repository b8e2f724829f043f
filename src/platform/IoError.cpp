/*
 * Maps error codes to the English text the user sees, and maps errno values from failed system
 * calls onto the codes of IoError.
 */
#include "platform/IoError.h"

#include <cerrno>

namespace pulsara
{

QString IoError::textFor(int code)
{
    switch (code) {
    case FileNotFound:
        return QStringLiteral("File not found");
    case InvalidFilename:
        return QStringLiteral("Invalid filename");
    case TooManyOpenFiles:
        return QStringLiteral("Too many open files");
    case AccessDenied:
        return QStringLiteral("File access denied");
    case ReadBeyondEnd:
        return QStringLiteral("Read beyond end of file");
    case DiskFull:
        return QStringLiteral("Disk full");
    default:
        // Any other code shows its number, such as "I/O error 7".
        return QStringLiteral("I/O error %1").arg(code);
    }
}

IoError IoError::fromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return IoError(FileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return IoError(InvalidFilename);
    case EMFILE:
    case ENFILE:
        return IoError(TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
        return IoError(AccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return IoError(DiskFull);
    default:
        // An errno with no case is passed on as the code itself, so its text is the numbered form
        // from textFor.
        return IoError(err);
    }
}

} // namespace pulsara
