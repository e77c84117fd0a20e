/*
 * Replaces a target file whole or leaves it alone: bytes gather in a temporary file, which commit
 * flushes, closes and renames over the target. The calls go open, then write, truncate or
 * overwrite, then commit; the destructor discards what was not committed. A failed write sets
 * m_failed, after which the later steps refuse, so a short file is not renamed into place. The
 * Windows and POSIX halves follow the same scheme with a handle or a descriptor.
 */
#include "kronodex/protocol/AtomicFile.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kronodex {

AtomicFile::AtomicFile(std::string path) : m_path(std::move(path)) {}

AtomicFile::~AtomicFile()
{
    if (!m_committed)
        discard();
}

#ifdef _WIN32

// The narrow (ANSI) calls: the names arrive as Windows-1252 bytes, the code
// page of the machines the clock library serves.

bool AtomicFile::open(std::string temporaryPath)
{
    m_temporary = std::move(temporaryPath);
    ::DeleteFileA(m_temporary.c_str()); // a link is removed itself, not what it points to
    // CREATE_NEW fails if the name has come back since the delete, and the share mode of 0 keeps
    // others from opening the file meanwhile.
    const HANDLE handle = ::CreateFileA(m_temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    m_handle = handle;
    // Kept apart from the handle: commit closes the handle before the rename, and after a failed
    // rename discard must still delete the file.
    m_opened = true;
    return true;
}

bool AtomicFile::write(std::string_view bytes)
{
    while (!m_failed && !bytes.empty()) {
        // WriteFile takes a 32-bit count, so 2.5 GiB goes out as chunks of 1, 1 and 0.5 GiB.
        const DWORD chunk = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
        DWORD written = 0;
        // Zero bytes written counts as a failure, as the loop would otherwise never end.
        if (!::WriteFile(m_handle, bytes.data(), chunk, &written, nullptr) || written == 0)
            m_failed = true;
        bytes.remove_prefix(written);
        m_size += written;
    }
    return !m_failed;
}

bool AtomicFile::truncate(std::uint64_t size)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts at the file pointer, so the pointer moves first; it also stays there for
    // the next write. A size past m_size is refused because it would grow the file.
    if (!m_handle || m_failed || size > m_size || !::SetFilePointerEx(m_handle, at, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(m_handle))
        return false;
    m_size = size;
    return true;
}

bool AtomicFile::overwrite(std::uint64_t offset, std::string_view bytes)
{
    if (!m_handle || m_failed || offset + bytes.size() > m_size)
        return false;
    // The structure only carries the 64-bit offset, split into two 32-bit halves; the write itself
    // is still synchronous.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(m_size);
    // A positional write moves the file's pointer: it goes back to the end.
    if (!::WriteFile(m_handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at) ||
        written != bytes.size() || !::SetFilePointerEx(m_handle, end, nullptr, FILE_BEGIN))
        m_failed = true;
    return !m_failed;
}

bool AtomicFile::commit()
{
    if (!m_handle || m_failed || !::FlushFileBuffers(m_handle))
        return false;
    // The handle shares nothing, so the rename can only work once it is closed. It is cleared even
    // when closing fails, so that discard does not close it twice.
    const bool closed = ::CloseHandle(m_handle);
    m_handle = nullptr;
    // Write-through: the rename is on disk when the call returns.
    if (!closed ||
        !::MoveFileExA(m_temporary.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return false;
    m_committed = true;
    return true;
}

bool flushFolder(const std::string &) { return true; }

void AtomicFile::discard()
{
    if (m_handle)
        ::CloseHandle(m_handle);
    m_handle = nullptr;
    if (m_opened)
        ::DeleteFileA(m_temporary.c_str());
}

#else

static std::string folderOf(const std::string &path)
{
    // "data/a.txt" gives "data", "/a.txt" gives "/" and "a.txt" gives ".".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool AtomicFile::open(std::string temporaryPath)
{
    m_temporary = std::move(temporaryPath);
    ::unlink(m_temporary.c_str()); // a link is removed itself, not what it points to
    // O_EXCL makes the open fail if anything, a link included, has taken the name since the
    // unlink.
    m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    m_opened = m_fd >= 0;
    return m_opened;
}

// All of bytes to fd, at its position or (at) from an offset. How many went.
static std::size_t writeAll(int fd, std::string_view bytes, const off_t *at = nullptr)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A call may take only part of the bytes; the next one resumes after the done bytes
        // already written.
        const ssize_t written = at ? ::pwrite(fd, bytes.data() + done, bytes.size() - done, *at + off_t(done))
                                   : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    return done;
}

bool AtomicFile::write(std::string_view bytes)
{
    if (m_failed)
        return false;
    const std::size_t written = writeAll(m_fd, bytes);
    m_size += written;
    m_failed = written != bytes.size();
    return !m_failed;
}

bool AtomicFile::truncate(std::uint64_t size)
{
    // ftruncate leaves the descriptor's position alone. Without the lseek the next write would
    // start past the new end and leave a gap of zeros.
    if (m_fd < 0 || m_failed || size > m_size || ::ftruncate(m_fd, static_cast<off_t>(size)) != 0 ||
        ::lseek(m_fd, static_cast<off_t>(size), SEEK_SET) < 0)
        return false;
    m_size = size;
    return true;
}

bool AtomicFile::overwrite(std::uint64_t offset, std::string_view bytes)
{
    if (m_fd < 0 || m_failed || offset + bytes.size() > m_size)
        return false;
    const off_t at = static_cast<off_t>(offset);
    // pwrite does not move the descriptor's position, so later writes still go to the end without
    // a seek.
    m_failed = writeAll(m_fd, bytes, &at) != bytes.size();
    return !m_failed;
}

bool AtomicFile::commit()
{
    // The data is synced before the rename; otherwise a crash could leave the target's name on
    // incomplete contents.
    if (m_fd < 0 || m_failed || ::fsync(m_fd) != 0)
        return false;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!closed || std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        return false;
    // Set before the folder flush, since the temporary name is already gone. If that flush fails,
    // commit returns false with the new file in place.
    m_committed = true;
    // The rename itself must reach the disk before the data counts as kept.
    return flushFolder(folderOf(m_path));
}

bool flushFolder(const std::string &folder)
{
    int fd;
    while ((fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return synced;
}

void AtomicFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_opened)
        ::unlink(m_temporary.c_str());
}

#endif

bool writeWholeFile(const std::string &path, const std::string &temporaryPath, std::string_view bytes)
{
    AtomicFile file(path);
    // The chain stops at the first failure, and the destructor then removes the temporary file.
    return file.open(temporaryPath) && file.write(bytes) && file.commit();
}

} // namespace kronodex
