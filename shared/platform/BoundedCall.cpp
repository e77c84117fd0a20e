#include "shared/platform/BoundedCall.h"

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
    QEventLoop *waiter = nullptr; // under waiting: the loop to wake, while there is one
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
        // The caller goes on now, not at the wait's next look.
        const std::lock_guard lock(pending->waiting);
        if (QEventLoop *loop = pending->waiter)
            QMetaObject::invokeMethod(
                loop, [loop] { loop->quit(); }, Qt::QueuedConnection);
    });

    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    {
        const std::lock_guard lock(pending->waiting);
        pending->waiter = &loop;
    }
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pending->done.load(std::memory_order_acquire) || elapsed.elapsed() >= bound.count())
            loop.quit();
    });
    poll.start();
    // The loop is left early when the application is asked to quit (its
    // window closed): the call goes on all the same.
    while (!pending->done.load(std::memory_order_acquire) && elapsed.elapsed() < bound.count())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    {
        // The loop goes with this call; a wake posted to it goes with it.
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
