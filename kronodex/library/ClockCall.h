#pragma once

#include "kronodex/library/AfdJoiner.h"
#include "kronodex/protocol/AfdLayout.h"
#include "kronodex/protocol/AtomicFile.h"
#include "kronodex/protocol/Socket.h"
#include "kronodex/protocol/Wire.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kronodex {

// How long the library waits on the clock. A host name's lookups come first,
// with a bound of their own (net::kLookupTimeout, 10 s).
inline constexpr std::chrono::milliseconds kConnectTimeout{3000}; // all of a name's addresses together
inline constexpr std::chrono::milliseconds kSilenceTimeout{5000}; // no byte from the clock for this long
// A registration's answer, and a collection's first part, whole within this
// of connecting; so is each further part of its request.
inline constexpr std::chrono::milliseconds kCallTimeout{60000};
// A collection drains a backlog part after part for at most this long after
// connecting: no further part is asked for that, at the pace of the one
// before, would not end well within it, and none is waited for beyond it.
inline constexpr std::chrono::milliseconds kDrainTimeout{130000};
inline constexpr std::uint16_t kDefaultPort = 7510;

// One conversation with the clock: connect, then requests and answers. A clock
// is trusted with nothing: an answer that is not one the request admits counts
// as no answer.
class ClockCall {
public:
    // Which result codes a request admits.
    using Admits = std::function<bool(std::int32_t code)>;

    // Connects; connected() is false when the clock cannot be reached (a port that
    // is not a number from 1 to 65535 included). Blanks around host and port
    // do not count.
    ClockCall(const std::string &host, const std::string &port);
    bool connected() const { return m_socket.valid(); }

    // Sends a request and returns the code of its result answer, when that is one
    // of admitted, within kCallTimeout of connecting.
    std::optional<std::int32_t> result(const wire::Message &request, const Admits &admits);

    // Asks for a collection of kind and writes it to output, part after part
    // while the clock has more and time allows (kDrainTimeout); records go to
    // output as they arrive, so memory stays bounded whatever the size. Output
    // is left holding one whole AFD file made of the parts that held together
    // (afd::FileCheck), their NSRs following on from part to part (AfdJoiner);
    // it is not committed here.
    struct Collection {
        std::optional<std::int32_t> code; // a result instead of data
        std::string lastNsr;              // of the last record of the last whole part
        // The conversation stands where the last whole part ended, so that the
        // clock can be told on it which part was the last kept: false when a
        // later part broke off or was refused (a new connection tells it then).
        bool confirmable = false;
    };
    std::optional<Collection> collect(const std::string &kind, AtomicFile &output, const Admits &admits);

    // Tells the clock that the collection up to lastNsr is kept, and waits a
    // little for it to say it heard; the answer changes nothing.
    void confirm(const std::string &lastNsr);

private:
    // One part: its last NSR, or its result code, or nothing when the answer
    // broke off or does not hold a whole AFD file (output then holds bytes of
    // it past where it stood).
    struct Part {
        std::optional<std::int32_t> code;
        std::uint64_t lastRecord = 0;
        std::array<std::uint64_t, 6> records{}; // of types 2 to 7
        afd::Layout layout = afd::Layout::P1510;
    };
    // firstNsr and layout: what the part's first record and its layout must
    // be, after an earlier part.
    std::optional<Part> requestPart(const std::string &kind, AfdJoiner &output, const Admits &admits,
                                    net::Deadline deadline, std::optional<std::uint64_t> firstNsr,
                                    std::optional<afd::Layout> layout);

    bool send(const wire::Message &request, net::Deadline deadline);
    bool receive(char *out, std::size_t size, net::Deadline deadline);
    std::optional<std::uint32_t> receiveLength(std::uint32_t limit, net::Deadline deadline);
    std::optional<std::int32_t> receiveResult(std::uint32_t length, const Admits &admits, net::Deadline deadline);

    net::Socket m_socket;
    net::Deadline m_connected;
};

// text without the blanks (spaces, tabs, line ends) around it.
std::string withoutSurroundingBlanks(const std::string &text);

} // namespace kronodex
