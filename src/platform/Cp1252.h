#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the character set of every file and of the wire. Each character is one
// byte; the five bytes the code page leaves undefined map to the matching C1 controls,
// so any byte sequence reads and writes back unchanged.
namespace pulsara::cp1252
{

QString decode(const QByteArray &bytes);
QString decode(const char *data, int size);
// Characters outside the code page become '?'; the edit boxes never let one in.
QByteArray encode(const QString &text);
bool canEncode(QChar c);
bool canEncode(const QString &text);
// Removes every character the code page cannot hold.
QString filter(const QString &text);

} // namespace pulsara::cp1252
