#pragma once
#include <QString>

class QFile;

// Files a user chose (songs, clips, pictures, lyrics, documents, lists) are
// read only when they are regular files, links followed: opening a pipe for
// reading waits for a writer that may never come, a device may never end, and
// a folder has no contents. Anything else is refused before it is opened.
namespace RegularFile {

// Whether path names a regular file.
bool is(const QString& path);

// True when path exists but is a folder, a pipe, a socket or a device.
bool isOther(const QString& path);

// Opens file read-only when it names a regular file. False, and nothing
// opened, otherwise.
bool open(QFile& file);

}  // namespace RegularFile
