#pragma once

#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

// An exclusive lock on a file, held while the object lives. The system lets
// go of it when the process ends, however it ends, so a lock file left behind
// by a killed run never blocks the next one.
class ExclusiveLock {
public:
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;

    // Why a lock file cannot be used at all (not that another holds it).
    struct Unusable : std::exception {
        Unusable(QString why, bool denied) : reason(std::move(why)), accessDenied(denied) {}
        const char *what() const noexcept override { return "lock file unusable"; }
        QString reason;    // in Portuguese, as the system gave it
        bool accessDenied; // the user's rights on the file stood in the way
    };

    // Takes the lock on path, creating the file when needed, without waiting:
    // nothing when another process holds it. Raises Unusable when the file
    // cannot be opened or locked.
    static std::unique_ptr<ExclusiveLock> tryTake(const QString &path);

private:
    explicit ExclusiveLock(std::intptr_t handle) : m_handle(handle) {}
    std::intptr_t m_handle; // the open file that holds the lock: a HANDLE, or a descriptor
};
