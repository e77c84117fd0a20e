/*
 * Makes file changes last and answers how much room is left, over the system calls of each
 * platform. To replace a file durably, flush the new file's data first, rename it over the old
 * one, then flush the folder that holds the name.
 */
#include "shared/platform/FileSystem.h"

#include "shared/platform/SystemReason.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace filesystem {

bool flushToDisk(QFile &file)
{
    // Bytes still in QFile's own buffer are not covered, so the caller flushes the QFile first.
    const int fd = file.handle();
    if (fd < 0)
        return true;
#ifdef _WIN32
    return _commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

bool flushFolderOf(const QString &path)
{
#ifndef _WIN32
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    int fd;
    // A signal can interrupt the open before it finishes; only that failure is tried again.
    while ((fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return synced;
#else
    Q_UNUSED(path);
    return true;
#endif
}

std::optional<QString> replace(const QString &from, const QString &to)
{
#ifdef _WIN32
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of becoming a copy
    // that could stop halfway.
    if (!::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return reasonFromWindowsError(::GetLastError());
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return reasonFromErrno(errno);
#endif
    return std::nullopt;
}

std::optional<qint64> freeBytes(const QString &folder)
{
    const QStorageInfo storage(folder);
    // Tested first because an invalid storage would report -1 bytes.
    if (!storage.isValid())
        return std::nullopt;
    return storage.bytesAvailable();
}

} // namespace filesystem
