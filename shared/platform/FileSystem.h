#pragma once

#include <QFile>
#include <QString>

#include <optional>

// What the system does for files that Qt does not: flush to the disk, and
// replace one file by another at once.
namespace filesystem {

// The file's written bytes on the disk itself. True for a file with no handle.
bool flushToDisk(QFile &file);

// The folder's entries (a file renamed into it) on the disk. Windows writes a
// rename through in replace() itself: always true there.
bool flushFolderOf(const QString &path);

// from takes to's name at once, replacing it; the reason when it could not.
std::optional<QString> replace(const QString &from, const QString &to);

// The bytes the folder's file system has free for this user; none when it cannot tell.
std::optional<qint64> freeBytes(const QString &folder);

} // namespace filesystem
