#pragma once

#include <QString>
#include <exception>

namespace pulsara
{

// An error that carries the text the user is shown. Every failure the program reports
// through the standard error box is one of these.
class Error : public std::exception
{
public:
    explicit Error(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The text shown when an operation runs out of memory.
inline const QString kOutOfMemory = QStringLiteral("No hay memoria suficiente");

// A text that should have been a whole number.
class ConvertError : public Error
{
public:
    explicit ConvertError(const QString &value)
        : Error(QStringLiteral("'%1' is not a valid integer value").arg(value))
    {
    }
};

// Converts the whole text to a signed 32-bit number, as the settings file needs it:
// an optional sign and decimal digits, nothing else. Throws ConvertError otherwise.
qint32 toInt32(const QString &text);

} // namespace pulsara
