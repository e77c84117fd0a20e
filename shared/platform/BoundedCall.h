#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// Runs call on a thread of its own and waits for it at most bound, the
// window's events processed meanwhile but for user input, which waits for the
// next processPendingMessages. The call's result, or what it raised raised
// again here; nothing when it had not returned within bound: it is then left
// running, and the process must end without waiting for it (endProcessNow).
std::optional<std::int32_t> callWithin(std::function<std::int32_t()> call, std::chrono::milliseconds bound);

// Ends the process at once with status, past a call that never returned:
// no destructors run, the system releases files and locks.
[[noreturn]] void endProcessNow(int status);

} // namespace platform
