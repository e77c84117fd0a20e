#pragma once

// Blocking TCP with deadlines, for the library and the emulator (POSIX).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kronodex::net {

using std::chrono::milliseconds;

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    Socket(Socket &&other) noexcept : m_fd(other.release()) {}
    Socket &operator=(Socket &&other) noexcept;
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    ~Socket();

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

private:
    int m_fd = -1;
};

// A port from 1 to 65535 written in decimal, or nothing.
std::optional<std::uint16_t> parsePort(std::string_view text);

// Connects to the first address of host that answers within timeout; an invalid
// Socket when none does (unknown host, refused, unreachable).
Socket connectTo(const std::string &host, std::uint16_t port, milliseconds timeout);

enum class Status { Ok, Closed, TimedOut, Refused };

Status sendAll(const Socket &socket, std::string_view bytes, milliseconds timeout);

// One frame's payload. silence bounds each wait for more bytes, total the whole
// frame; a header over limit is Refused before anything more is read.
Status receiveFrame(const Socket &socket, std::uint32_t limit, milliseconds silence, milliseconds total,
                    std::string &payload);

} // namespace kronodex::net
