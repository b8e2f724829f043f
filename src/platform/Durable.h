#pragma once

#include "platform/IoError.h"

#include <QByteArray>
#include <QString>

// What it takes for a change on disk to survive a kill or a power cut: writes forced to the
// disk, names in a folder made lasting, and a look at a name without following it.
namespace pulsara::durable
{

// Makes the folder's entries (files made, renamed or removed in it) last.
void syncFolder(const QString &folder);
// The folder a path's file lies in.
QString folderOf(const QString &path);
// Makes an empty file at the path, or keeps the one there, and makes it last, its name
// included. Throws IoError.
void createSynced(const QString &path);
// Removes the file and makes its removal last; a file that is not there is no failure.
// Throws IoError.
void removeSynced(const QString &path);

// Whether the name is taken in its folder by anything at all: a file, a folder, a link,
// even one that leads nowhere or round in a loop.
bool nameTaken(const QString &path);
// Whether the path is a symbolic link whose chain ends at nothing.
bool danglingLink(const QString &path);
// Whether a data file is simply not there: nothing under its name, or a link that leads
// nowhere (writing the file would make it). A folder, a link loop or anything else under
// the name is there, and reading it fails like reading any unreadable file.
bool missing(const QString &path);
// Whether the user may make and remove files in the folder.
bool folderWritable(const QString &folder);

} // namespace pulsara::durable
