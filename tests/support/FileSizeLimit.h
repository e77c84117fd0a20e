#pragma once

// While it lives, no file of this process may grow past bytes: a full disk in
// miniature. SIGXFSZ is ignored, so a write past the limit fails with EFBIG.
// Windows has no such limit: there the tests that need one are skipped.
#ifdef _WIN32

#define SKIP_WITHOUT_FILE_SIZE_LIMIT() GTEST_SKIP() << "Windows has no per-process file size limit"

class FileSizeLimit {
public:
    explicit FileSizeLimit(long long) {}
};

#else

#include <csignal>
#include <sys/resource.h>

#define SKIP_WITHOUT_FILE_SIZE_LIMIT() (void)0

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    void (*m_handler)(int);
    rlimit m_previous{};
};

#endif
