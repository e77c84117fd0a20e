#pragma once

// Writes a file whole or not at all, for the library and the emulator alike:
// a temporary file of our own beside the target, written, flushed to disk,
// renamed over the target, and the folder flushed, before anything is
// confirmed to a peer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kronodex {

class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile(); // without a commit the temporary file goes and the target stays as it was
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creates temporaryPath as a new file, never opened through an existing
    // entry: whatever stands under that name (a stale file of ours, anything
    // planted, a link included) is removed first.
    bool open(std::string temporaryPath);
    bool write(std::string_view bytes);
    std::uint64_t size() const { return m_size; } // bytes written
    // Takes back what was written past size.
    bool truncate(std::uint64_t size);
    // Writes bytes again over what was written at offset (within the file);
    // later writes still go to the end.
    bool overwrite(std::uint64_t offset, std::string_view bytes);
    // Flush, rename over the target, flush the folder. False when any step failed.
    bool commit();

private:
    void discard();

    std::string m_path;
    std::string m_temporary;
    std::uint64_t m_size = 0;
#ifdef _WIN32
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    bool m_opened = false;
    bool m_failed = false;
    bool m_committed = false;
};

// Flushes a folder's entries (a new or renamed file in it) to disk. Windows
// has no call for it: NTFS journals its entries, and a rename is written
// through. The stand-in's one folder flush.
bool flushFolder(const std::string &folder);

// The whole file at once.
bool writeWholeFile(const std::string &path, const std::string &temporaryPath, std::string_view bytes);

} // namespace kronodex
