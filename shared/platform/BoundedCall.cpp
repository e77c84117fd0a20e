#include "shared/platform/BoundedCall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {

// Shared with the thread, which may outlive the wait.
struct PendingCall {
    std::function<std::int32_t()> call;
    std::atomic<bool> done{false};
    std::int32_t result = 0;   // once done
    std::exception_ptr raised; // once done, instead of a result
    std::mutex waiting;
    QObject *waiter = nullptr; // under waiting: where the wait's wake goes, while it waits
};

// How often the wait looks at the clock for its bound.
constexpr int kPollMs = 20;

} // namespace

std::optional<std::int32_t> callWithin(std::function<std::int32_t()> call, std::chrono::milliseconds bound)
{
    auto pending = std::make_shared<PendingCall>();
    pending->call = std::move(call);
    std::thread worker([pending] {
        // Raised on a thread of its own, an exception would end the process.
        try {
            pending->result = pending->call();
        } catch (...) {
            pending->raised = std::current_exception();
        }
        pending->done.store(true, std::memory_order_release);
        // An event for the wait: the caller goes on now, not at its next look.
        const std::lock_guard lock(pending->waiting);
        if (QObject *waiter = pending->waiter)
            QMetaObject::invokeMethod(
                waiter, [] {}, Qt::QueuedConnection);
    });

    QElapsedTimer elapsed;
    elapsed.start();
    QObject wake;
    {
        const std::lock_guard lock(pending->waiting);
        pending->waiter = &wake;
    }
    QTimer poll; // its events have the wait look at the bound
    poll.start(kPollMs);
    // Events one at a time, not an event loop's exec: once the application
    // is asked to quit (its window closed), exec returns at once, and the
    // wait would spin without handling any. The call goes on all the same.
    while (!pending->done.load(std::memory_order_acquire) && elapsed.elapsed() < bound.count())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    {
        // A wake still on its way goes with its receiver.
        const std::lock_guard lock(pending->waiting);
        pending->waiter = nullptr;
    }
    if (!pending->done.load(std::memory_order_acquire)) {
        worker.detach(); // still inside the library: nothing may wait for it
        return std::nullopt;
    }
    // It has returned: its thread ends now, and is not left to end beside
    // the process's own exit.
    worker.join();
    if (pending->raised)
        std::rethrow_exception(pending->raised);
    return pending->result;
}

void endProcessNow(int status)
{
    std::fflush(nullptr);
#ifdef _WIN32
    // Not ExitProcess: it would run the hung library's own shutdown code,
    // which may hang too.
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
#endif
    std::_Exit(status);
}

} // namespace platform
