#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the settings files ("sms.ini", "servidor.ini", "modem.ini") share: how a file is taken
// from the disk, bounded, and how an INI file of one section is read line by line, strictly.
// The texts describe the damage in Spanish, for the notice that names the file.
namespace pulsara::settings_file
{

// A settings file as found on the disk.
struct Found {
    bool exists = false; // anything at all under the name, a link to nothing included
    QByteArray bytes;    // the file's content, or its first `cap` bytes when it is larger
    bool overCap = false;
    // What is wrong when the file is no readable regular file; empty otherwise.
    QString damage;
};

// Reads a settings file of at most `cap` bytes: of a larger one only the first `cap` bytes
// are read, and overCap is set. Anything under the name that is no regular file (a folder, a
// link to nothing, a link loop) is damaged, never missing. Throws nothing.
Found read(const QString &path, qint64 cap);
// "ocupa más de 64 KiB".
QString overCapText(qint64 cap);

// A settings reader's whole reading, in the shape each of them gives (its ajustes, existe and
// error): `parse` reads the bytes of a sound file; a file that is no readable regular file or
// is over the cap gives the defaults, and its damage worded by `damaged`.
template <typename Reading, typename Parse, typename Damaged>
Reading readWhole(const QString &path, qint64 cap, Parse parse, Damaged damaged)
{
    const Found found = read(path, cap);
    Reading reading;
    if (found.damage.isEmpty() && !found.overCap)
        reading = parse(found.bytes);
    else
        reading.error = damaged(found.overCap ? overCapText(cap) : found.damage);
    reading.existe = found.exists;
    return reading;
}

// One setting of an INI file: its line (from 1), its key and its value as written, without
// the spaces around them.
struct Entry {
    int line = 0;
    QString key;
    QString value;
};

struct Ini {
    QList<Entry> entries;
    // The first line that is not blank, a comment (";" or "#"), the section's header or a
    // known key followed by "=": which line and what was expected there. Empty when every
    // line is one of those.
    QString damage;
};

// Reads UTF-8 text of one section, [section], whose keys are `keys`; lines end with LF or
// CR LF. The settings of well-formed lines are given even when another line is damaged.
Ini parseIni(const QByteArray &bytes, const QString &section, const QStringList &keys);

// "la línea 3: ...", for the value of an entry that is not one the key takes.
QString lineText(int line, const QString &what);

// A value that reads back as written: one line, no control character, no spaces at its ends.
bool valueReadsBack(const QString &value);

// Writes the settings file `name` at path in one step (nothing when its bytes would not
// change), once the caller checked that its values read back as written (`readsBack`); throws
// pulsara::Error with a text naming the file when they do not or it cannot be written,
// leaving the old file whole.
void write(const QString &path, const QString &name, bool readsBack, const QByteArray &bytes);

} // namespace pulsara::settings_file
