#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The small INI files of one section that the program keeps and a user may write by hand:
// UTF-8, LF or CR LF line ends, blank lines and comments (";" or "#") allowed, every other line
// either the section's header or a key=value pair inside it, spaces around each part ignored.
// Anything else makes the file damaged: a typo must not be silently taken for a setting.
namespace pulsara::strict_ini
{

struct Entry {
    QString key;
    QString value;
    int line = 0; // from 1
};

struct Section {
    QList<Entry> entries;
    // What is wrong, in a few Spanish words for a notice ("la línea 3 no se entiende");
    // empty when the text is sound. With an error there are no entries.
    QString error;
};

// The pairs of the one section `name` in the text, in the order they come.
Section read(const QByteArray &bytes, const QString &name);

} // namespace pulsara::strict_ini
