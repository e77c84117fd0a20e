#include "Socket.h"

#include "Wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kronodex::net {

using Clock = std::chrono::steady_clock;

Socket &Socket::operator=(Socket &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

Socket::~Socket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Socket::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

std::optional<std::uint16_t> parsePort(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

static int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

static bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

static Socket tryAddress(const addrinfo &address, Clock::time_point deadline)
{
    Socket socket(::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol));
    if (!socket.valid())
        return {};
    const int flags = ::fcntl(socket.fd(), F_GETFL);
    ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK);
    if (::connect(socket.fd(), address.ai_addr, address.ai_addrlen) != 0) {
        if (errno != EINPROGRESS || !waitFor(socket.fd(), POLLOUT, remainingMs(deadline)))
            return {};
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return {};
    }
    ::fcntl(socket.fd(), F_SETFL, flags);
    return socket;
}

Socket connectTo(const std::string &host, std::uint16_t port, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *addresses = nullptr;
    const std::string service = std::to_string(port);
    if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses) != 0)
        return {};
    Socket connected;
    for (const addrinfo *address = addresses; address && !connected.valid() && remainingMs(deadline) > 0;
         address = address->ai_next)
        connected = tryAddress(*address, deadline);
    ::freeaddrinfo(addresses);
    return connected;
}

Status sendAll(const Socket &socket, std::string_view bytes, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        if (!waitFor(socket.fd(), POLLOUT, remainingMs(deadline)))
            return Status::TimedOut;
        const ssize_t sent = ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return Status::Closed;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return Status::Ok;
}

// Reads exactly size bytes into out, or says why it could not.
static Status receiveExactly(int fd, char *out, std::size_t size, milliseconds silence, Clock::time_point deadline)
{
    while (size > 0) {
        const int wait = std::min(static_cast<int>(silence.count()), remainingMs(deadline));
        if (!waitFor(fd, POLLIN, wait))
            return Status::TimedOut;
        const ssize_t got = ::recv(fd, out, size, MSG_DONTWAIT);
        if (got == 0)
            return Status::Closed;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return Status::Closed;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return Status::Ok;
}

Status receiveFrame(const Socket &socket, std::uint32_t limit, milliseconds silence, milliseconds total,
                    std::string &payload)
{
    const auto deadline = Clock::now() + total;
    unsigned char header[4];
    if (const Status status = receiveExactly(socket.fd(), reinterpret_cast<char *>(header), 4, silence, deadline);
        status != Status::Ok)
        return status;
    const auto length = wire::payloadLength(header, limit);
    if (!length)
        return Status::Refused;
    // Grow with what really arrives, so a lying header cannot make us reserve it all.
    constexpr std::size_t kStep = 1 << 20;
    payload.clear();
    while (payload.size() < *length) {
        const std::size_t have = payload.size();
        const std::size_t chunk = std::min<std::size_t>(kStep, *length - have);
        payload.resize(have + chunk);
        if (const Status status = receiveExactly(socket.fd(), payload.data() + have, chunk, silence, deadline);
            status != Status::Ok)
            return status;
    }
    return Status::Ok;
}

} // namespace kronodex::net
