#include "shared/platform/ExclusiveLock.h"

#include "shared/platform/SystemReason.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#ifdef _WIN32

// A file opened with no sharing at all: while one process has it open, every
// other open fails with a sharing violation; the handle goes with the process.
std::unique_ptr<ExclusiveLock> ExclusiveLock::tryTake(const QString &path)
{
    const auto open = [&](DWORD access) {
        return ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), access, 0,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE file = open(GENERIC_READ | GENERIC_WRITE);
    // Another user's file may be read-only to us: no sharing holds all the same.
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        file = open(GENERIC_READ);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return nullptr;
        // Windows refuses to open a folder as a file with "access denied":
        // no right of the user's would mend that.
        const DWORD attributes = ::GetFileAttributesW(
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw Unusable(reasonFromErrno(EISDIR), false);
        throw Unusable(reasonFromWindowsError(error), error == ERROR_ACCESS_DENIED);
    }
    return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(reinterpret_cast<std::intptr_t>(file)));
}

ExclusiveLock::~ExclusiveLock() { ::CloseHandle(reinterpret_cast<HANDLE>(m_handle)); }

#else

std::unique_ptr<ExclusiveLock> ExclusiveLock::tryTake(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const auto openLockFile = [&](int flags) {
        int fd;
        while ((fd = ::open(name.constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0644)) < 0 && errno == EINTR) {
        }
        return fd;
    };
    int fd = openLockFile(O_RDWR | O_CREAT);
    // Another user's file is read-only to us, and a lock needs no more.
    if (fd < 0 && errno == EACCES)
        fd = openLockFile(O_RDONLY);
    if (fd < 0) {
        const int error = errno;
        throw Unusable(reasonFromErrno(error), error == EACCES || error == EPERM);
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return nullptr;
        throw Unusable(reasonFromErrno(error), error == EACCES || error == EPERM);
    }
    return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(fd));
}

ExclusiveLock::~ExclusiveLock() { ::close(static_cast<int>(m_handle)); }

#endif
