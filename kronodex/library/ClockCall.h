#pragma once

#include "Socket.h"
#include "Wire.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kronodex {

// How long the library waits on the clock.
inline constexpr std::chrono::milliseconds kConnectTimeout{3000};
inline constexpr std::chrono::milliseconds kSilenceTimeout{5000}; // no byte from the clock for this long
inline constexpr std::chrono::milliseconds kAnswerTimeout{60000}; // a whole answer, however large
inline constexpr std::uint16_t kDefaultPort = 7510;

// One conversation with the clock: connect, then requests and answers.
class ClockCall {
public:
    // Connects; connected() is false when the clock cannot be reached (a port that
    // is not a number from 1 to 65535 included).
    ClockCall(const std::string &host, const std::string &port);
    bool connected() const { return m_socket.valid(); }

    // Sends a request and returns the answer, or nothing when no whole, well-formed
    // answer came in time.
    std::optional<wire::Message> exchange(const wire::Message &request);

private:
    net::Socket m_socket;
};

} // namespace kronodex
