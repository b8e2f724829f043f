#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The replacement of a whole file: a temporary file beside it, renamed over it.
// Not QSaveFile, which writes even when the bytes are the same and, where no temporary can be
// made, truncates the old file before writing: here a full disk leaves the old content whole.
namespace pulsara
{

// Replaces a file's content in one step: the data go to a new file in the same folder,
// which is flushed to disk and then renamed over the old one. On any failure the old
// file stays as it was and the new one is removed. An existing file the user may not
// write is refused ("File access denied") and left alone. A file that already holds
// exactly these bytes is not written at all. A symbolic link stays a link: the file it
// points to is written, and created when missing. Where no new file can be made beside
// the old one (a folder the user may not write), the old file is rewritten in place, with
// the room for the new content taken first.
void replaceFile(const QString &path, const QByteArray &data);
// Content made piece by piece: writes the `length` bytes from offset `from` into `out`,
// which holds zeros.
using Contenido = std::function<void(char *out, qint64 from, qint64 length)>;
// replaceFile for content of `size` bytes made a piece at a time: for the comparison with
// the old file, and again for the writing, through one small buffer. A caller that already
// knows the content differs from the file's passes `comparar` false: the content is then
// made once, for the writing.
void replaceFile(const QString &path, qint64 size, const Contenido &contenido,
                 bool comparar = true);
// Whether replaceFile would rewrite the file where it lies: the folder the file really lies
// in, past any symbolic link, is one the user may not write. Content made from the old file's
// own bytes must then be made whole before the writing starts.
bool replacesInPlace(const QString &path);
// Removes what an interrupted replaceFile of the named files may have left in the folder:
// the temporary files of its own naming (".name.XXXXXX").
void removeLeftoverTemporaries(const QString &folder, const QStringList &names);

} // namespace pulsara
