#pragma once

#include "kronodex/protocol/AtomicFile.h"
#include "kronodex/protocol/Socket.h"
#include "kronodex/protocol/Wire.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kronodex {

// How long the library waits on the clock.
inline constexpr std::chrono::milliseconds kConnectTimeout{3000};
inline constexpr std::chrono::milliseconds kSilenceTimeout{5000}; // no byte from the clock for this long
inline constexpr std::chrono::milliseconds kCallTimeout{60000};   // everything said after connecting
inline constexpr std::uint16_t kDefaultPort = 7510;

// One conversation with the clock: connect, then requests and answers, all of
// them within kCallTimeout of the connection. A clock is trusted with nothing:
// an answer that is not one the request admits counts as no answer.
class ClockCall {
public:
    // Which result codes a request admits.
    using Admits = std::function<bool(std::int32_t code)>;

    // Connects; connected() is false when the clock cannot be reached (a port that
    // is not a number from 1 to 65535 included).
    ClockCall(const std::string &host, const std::string &port);
    bool connected() const { return m_socket.valid(); }

    // Sends a request and returns the code of its result answer, when that is one
    // of admitted.
    std::optional<std::int32_t> result(const wire::Message &request, const Admits &admits);

    // Asks for a collection. Its records go to output as they arrive, so memory
    // stays bounded whatever the size; output is opened once data comes, and not
    // committed here.
    struct Collection {
        std::optional<std::int32_t> code; // a result instead of data
        std::string lastNsr;              // with data
    };
    std::optional<Collection> collect(const std::string &kind, AtomicFile &output,
                                      const Admits &admits);

private:
    bool send(const wire::Message &request);
    bool receive(char *out, std::size_t size);
    std::optional<std::uint32_t> receiveLength(std::uint32_t limit);
    std::optional<std::int32_t> receiveResult(std::uint32_t length, const Admits &admits);

    net::Socket m_socket;
    net::Deadline m_deadline;
};

} // namespace kronodex
