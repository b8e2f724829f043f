#pragma once

#include "platform/Error.h"

namespace pulsara
{

// The run-time I/O error: a code and the text the user sees for it.
class IoError : public Error
{
public:
    enum Code {
        FileNotFound = 2,
        InvalidFilename = 3,
        TooManyOpenFiles = 4,
        AccessDenied = 5,
        ReadBeyondEnd = 100,
        DiskFull = 101,
    };

    explicit IoError(int code) : Error(textFor(code)), m_code(code) {}
    int code() const { return m_code; }
    // The path of the file the failure concerns, when known; the text leaves it out.
    const QString &file() const { return m_file; }
    void setFile(const QString &path) { m_file = path; }

    static QString textFor(int code);
    // The I/O error for a failed system call's errno.
    static IoError fromErrno(int err);

private:
    int m_code;
    QString m_file;
};

} // namespace pulsara
