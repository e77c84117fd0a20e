/*
 * Gives the store its file primitives twice over, one set on Win32 calls and one on POSIX calls,
 * chosen at build time. Failure comes back as a return value, and the reason is read from the
 * system's last error, so it must be fetched before another call replaces it. Appending takes the
 * length to fall back to, which lets a failed write be undone. Reads carry their own offset and so
 * do not depend on a shared position.
 */
#include "kronodex/emulator/StoreFiles.h"

#include "kronodex/protocol/AtomicFile.h"
#include "kronodex/protocol/SystemMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kronodex::storefiles {

#ifdef _WIN32

namespace {

// Others may read, write and rename while the store holds a file, as on POSIX.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openFile(const std::string &path, DWORD access, DWORD disposition)
{
    return ::CreateFileA(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool cutHandle(HANDLE file, std::uint64_t size)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts at the current position, so the pointer has to be moved first.
    return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

} // namespace

std::string lastError() { return lastSystemMessage(); }

bool makeFolder(const std::string &folder)
{
    return ::CreateDirectoryA(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

Reader::Reader(const std::string &path) : m_handle(openFile(path, GENERIC_READ, OPEN_EXISTING))
{
    // Tells an absent file from one that exists but cannot be opened, while the error of the open
    // is still current.
    m_missing = m_handle == INVALID_HANDLE_VALUE &&
                (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND);
}

Reader::~Reader()
{
    if (valid())
        ::CloseHandle(m_handle);
}

bool Reader::valid() const { return m_handle != INVALID_HANDLE_VALUE; }

std::int64_t Reader::read(char *out, std::size_t size, std::uint64_t offset) const
{
    // The 64-bit offset goes in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // A DWORD holds 32 bits, so one request is capped at 1 GiB; the caller may get fewer bytes
    // than it asked for.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    // Reading at the end with an OVERLAPPED offset fails with ERROR_HANDLE_EOF; it is turned into
    // 0, as pread reports it.
    if (!::ReadFile(m_handle, out, wanted, &got, &at))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return got;
}

FolderLock::~FolderLock()
{
    if (m_handle)
        ::CloseHandle(m_handle);
}

bool FolderLock::take(const std::string &path)
{
    // No sharing: a second opener is refused for as long as this handle lives.
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    m_handle = file;
    return true;
}

std::optional<std::string> append(const std::string &path, std::string_view bytes, std::uint64_t keep)
{
    const HANDLE file = openFile(path, GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE)
        return lastError();
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(keep);
    // Writing starts at keep: a newly opened handle stands at 0, where it would overwrite the
    // existing records.
    bool ok = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    for (std::size_t written = 0; ok && written < bytes.size();) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        // Zero bytes written counts as a failure, or the loop would never end.
        ok = ::WriteFile(file, bytes.data() + written, chunk, &wrote, nullptr) && wrote > 0;
        written += wrote;
    }
    ok = ok && ::FlushFileBuffers(file);
    std::optional<std::string> error;
    if (!ok) {
        // Taken before the cut, whose own calls could replace the error.
        error = lastError();
        cutHandle(file, keep); // take back what did get in
    }
    ::CloseHandle(file);
    return error;
}

std::optional<std::uint64_t> sizeOf(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool cutTo(const std::string &path, std::uint64_t size)
{
    const HANDLE file = openFile(path, GENERIC_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = cutHandle(file, size) && ::FlushFileBuffers(file);
    ::CloseHandle(file);
    return ok;
}

#else

std::string lastError() { return lastSystemMessage(); }

bool makeFolder(const std::string &folder) { return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST; }

Reader::Reader(const std::string &path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    m_missing = m_fd < 0 && errno == ENOENT;
}

Reader::~Reader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Reader::valid() const { return m_fd >= 0; }

std::int64_t Reader::read(char *out, std::size_t size, std::uint64_t offset) const
{
    // pread leaves the descriptor's position alone. An interrupted call is repeated; a short count
    // goes back as it is, and 0 means the end of the file.
    for (;;) {
        const ssize_t got = ::pread(m_fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderLock::take(const std::string &path)
{
    // Never through a link: a planted one would lock, and create, its target.
    int fd;
    while ((fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644)) < 0 && errno == EINTR) {
    }
    if (fd < 0)
        return false;
    int locked;
    // LOCK_NB refuses at once instead of waiting for the holder. The lock goes with the open
    // descriptor, so that is kept in m_fd and the lock is released by the close in the destructor,
    // or by the system when the process ends.
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

std::optional<std::string> append(const std::string &path, std::string_view bytes, std::uint64_t keep)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return lastError();
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write may take only part: of 300 bytes, 120 may go in first, and the next round sends
        // the 180 left from offset 120.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // The bytes count as appended only once fsync succeeds; a failed flush is undone like a failed
    // write.
    const bool ok = written == bytes.size() && ::fsync(fd) == 0;
    std::optional<std::string> error;
    if (!ok) {
        error = lastError();
        (void)::ftruncate(fd, static_cast<off_t>(keep)); // take back what did get in
    }
    ::close(fd);
    return error;
}

std::optional<std::uint64_t> sizeOf(const std::string &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool cutTo(const std::string &path, std::uint64_t size)
{
    return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

#endif

} // namespace kronodex::storefiles
