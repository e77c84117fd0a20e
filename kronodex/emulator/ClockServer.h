#pragma once

#include "kronodex/emulator/ClockStore.h"
#include "kronodex/protocol/Socket.h"
#include "kronodex/protocol/Wire.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kronodex {

// A collection's AFD is sent in parts of at most this many bytes, each a whole
// AFD file of its own: one part crosses even a slow link within the library's
// bound on it, and the library asks for the next on the same connection.
inline constexpr std::uint64_t kPartBytes = 1 << 20;

// Ways to make the clock misbehave, for tests.
struct Faults {
    enum class BadAfd { None, Empty, Trailer };
    bool silent = false;                       // accept, read, never answer
    bool refuseWrites = false;                 // employees answered "Falha na gravação"
    std::optional<std::size_t> dropAfterBytes; // a connection's collection answers cut after K bytes in all
    std::chrono::milliseconds delay{0};        // before every answer
    std::chrono::milliseconds confirmDelay{0}; // before answering a confirmation, once it is kept
    BadAfd badAfd = BadAfd::None;              // a data answer without records, or a trailer that lies
    bool loseConfirmations = false;            // confirmations never reach the clock: it sends the same again
    std::uint64_t partBytes = kPartBytes;
};

// Serves the clock's protocol on one listening socket, a thread per connection.
class ClockServer {
public:
    ClockServer(ClockStore &store, Faults faults);

    // Listens on address:port (port 0 picks a free one); throws std::runtime_error.
    void listen(const std::string &address, std::uint16_t port);
    std::uint16_t port() const { return m_port; }
    std::string address() const { return m_address; }

    void run(); // accepts until the process ends

private:
    void serve(net::Socket connection);
    // A collection request of kind "N" or "T", answered straight from the store.
    // prepared: the part after the last one sent, made while it was on its
    // way; dropBudget: the bytes of data the connection may still send
    // (Faults::dropAfterBytes).
    bool sendCollection(const net::Socket &connection, const std::string &kind, std::uint64_t &offeredNsr,
                        std::optional<ClockStore::Collection> &prepared, std::size_t &dropBudget);
    std::optional<std::string> answer(const wire::Message &request, std::uint64_t &offeredNsr);

    ClockStore &m_store;
    Faults m_faults;
    net::Socket m_listener;
    std::string m_address;
    std::uint16_t m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<std::uint64_t> m_offered{0}; // the highest NSR sent out since the clock started
};

// "cadastroFuncionario -> 13" on stderr: the request kind and its outcome, nothing personal.
void logRequest(const char *kind, long long code);

} // namespace kronodex
