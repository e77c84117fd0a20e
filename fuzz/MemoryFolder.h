#pragma once

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

// A scratch folder in memory (tmpfs) where the machine has one: the targets
// that go through files then run at memory speed, their flushes free, so a
// short run explores thousands of inputs instead of dozens.
inline QString memoryFolderTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return QStringLiteral("/dev/shm/kronodex-fuzz-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/kronodex-fuzz-XXXXXX");
}
