#pragma once

// Upper bounds on how long a test's work takes, where the bound is the
// behaviour under test. The room around a bound is for the work itself, which
// the sanitizers' build, and the 32-bit Windows one under emulation, run
// several times slower: it stretches there, the bound does not.

#include <cstdint>

#ifdef KRONODEX_TEST_SLOW_BUILD
inline constexpr std::int64_t kBuildSlowdown = 4;
#else
inline constexpr std::int64_t kBuildSlowdown = 1;
#endif

// At most boundMs and roomMs more (stretched in a slow build), in milliseconds.
constexpr std::int64_t atMostMs(std::int64_t boundMs, std::int64_t roomMs) { return boundMs + roomMs * kBuildSlowdown; }
