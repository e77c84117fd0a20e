#pragma once

// The few file operations the clock's store needs, on POSIX or on Windows:
// nothing else in the emulator knows the difference. Paths are narrow
// strings, as the command line gave them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kronodex::storefiles {

// Why the last operation here failed, in words.
std::string lastError();

// True when folder is there, made now or before.
bool makeFolder(const std::string &folder);

// A file read at any offset while the store appends to it.
class Reader {
public:
    explicit Reader(const std::string &path);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool valid() const;
    bool missing() const { return m_missing; } // not valid because there is no such file
    // Up to size bytes from offset; -1 on a read error.
    std::int64_t read(char *out, std::size_t size, std::uint64_t offset) const;

private:
#ifdef _WIN32
    void *m_handle;
#else
    int m_fd;
#endif
    bool m_missing = false;
};

// An exclusive hold on a lock file for as long as it lives: one process at a
// time works on a folder.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    // False when another process holds it, or it cannot be made.
    bool take(const std::string &path);

private:
#ifdef _WIN32
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

// Appends bytes to path (made when missing) and flushes them to disk. On a
// failure the file is cut back to keep bytes, so it holds whole records only,
// and the reason is given back; nothing when all went well.
std::optional<std::string> append(const std::string &path, std::string_view bytes, std::uint64_t keep);

// The file's size; nothing when it cannot be read.
std::optional<std::uint64_t> sizeOf(const std::string &path);

// Cuts path to size bytes.
bool cutTo(const std::string &path, std::uint64_t size);

} // namespace kronodex::storefiles
