#pragma once

// Blocking TCP with deadlines, for the library and the emulator: POSIX sockets,
// or Winsock on Windows. Nothing else in the stand-in knows the difference.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kronodex::net {

using std::chrono::milliseconds;

#ifdef _WIN32
using NativeSocket = std::uintptr_t; // SOCKET
inline constexpr NativeSocket kNoSocket = ~NativeSocket(0);
#else
using NativeSocket = int;
inline constexpr NativeSocket kNoSocket = -1;
#endif

class Socket {
public:
    Socket() = default;
    explicit Socket(NativeSocket fd) : m_fd(fd) {}
    Socket(Socket &&other) noexcept : m_fd(other.release()) {}
    Socket &operator=(Socket &&other) noexcept;
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    ~Socket();

    NativeSocket fd() const { return m_fd; }
    bool valid() const { return m_fd != kNoSocket; }
    NativeSocket release();

private:
    NativeSocket m_fd = kNoSocket;
};

// A port from 1 to 65535 written in decimal, or nothing.
std::optional<std::uint16_t> parsePort(std::string_view text);

// One address of a host, as the system resolved it (a sockaddr's bytes).
struct Endpoint {
    int family = 0;
    std::string address;
};
// How long all of a name's lookups together (hosts file, DNS under each
// search domain) may take before the name counts as unknown.
inline constexpr milliseconds kLookupTimeout{10000};

// The addresses of host for port; none when the name is unknown or its
// lookups have not answered within lookupTimeout. Only a complete IPv4 dotted
// quad or an IPv6 literal is an address; anything else, "007" included, is a
// name (HostName.h). hostsFile: the system's, or a test's.
//
// A lookup that has not answered is left to finish on a thread of its own,
// which holds copies of everything it uses; a later call for the same name
// waits for that one rather than starting another, so a name whose DNS never
// answers costs one thread, not one per call.
std::vector<Endpoint> resolve(const std::string &host, std::uint16_t port, milliseconds lookupTimeout = kLookupTimeout);
std::vector<Endpoint> resolve(const std::string &host, std::uint16_t port, const std::string &hostsFile,
                              milliseconds lookupTimeout = kLookupTimeout);

// Connects to the first of endpoints that answers, all of them within
// timeout: they are tried in order, each next one started when the one before
// failed or has not answered within a moment, and those still pending go on
// meanwhile. So an address that never answers costs that moment, not the
// whole bound. An invalid Socket when none answers.
Socket connectToAny(const std::vector<Endpoint> &endpoints, milliseconds timeout);

// The two together, each with its own bound: an invalid Socket for an unknown
// host, one whose lookups did not answer within lookupTimeout, or when none of
// its addresses answers within timeout (refused, unreachable).
Socket connectTo(const std::string &host, std::uint16_t port, milliseconds timeout,
                 milliseconds lookupTimeout = kLookupTimeout);

// A listening socket, for the emulator: on address (numeric, or a name of
// this machine), port 0 for one the system picks. On a failure, an invalid
// socket and the reason.
struct Listener {
    Socket socket;
    std::string address; // as bound, numeric
    std::uint16_t port = 0;
    std::string error;
};
Listener listenOn(const std::string &address, std::uint16_t port);

// The next connection to listener, set to send small writes at once; an
// invalid Socket when accepting failed.
Socket acceptNext(const Socket &listener);

enum class Status { Ok, Closed, TimedOut, Refused };

using Deadline = std::chrono::steady_clock::time_point;
inline Deadline deadlineIn(milliseconds timeout) { return std::chrono::steady_clock::now() + timeout; }

Status sendAll(const Socket &socket, std::string_view bytes, Deadline deadline);
inline Status sendAll(const Socket &socket, std::string_view bytes, milliseconds timeout)
{
    return sendAll(socket, bytes, deadlineIn(timeout));
}

// Exactly size bytes, each wait for more at most silence, all before deadline.
Status receiveExactly(const Socket &socket, char *out, std::size_t size, milliseconds silence, Deadline deadline);

// One frame's payload. silence bounds each wait for more bytes, total the whole
// frame; a header over limit is Refused before anything more is read.
Status receiveFrame(const Socket &socket, std::uint32_t limit, milliseconds silence, milliseconds total,
                    std::string &payload);

} // namespace kronodex::net
