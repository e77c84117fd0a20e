/*
 * Relays TCP connections from a free loopback port to the clock's port, slowing what the clock
 * sends. One thread accepts and starts a relay thread for each client, which opens its own
 * connection to the clock and copies both ways until an end closes or the proxy stops. Relays list
 * their sockets under the mutex, so that the destructor can shut them down and wake blocked
 * threads before joining them.
 */
#include "tests/support/ThrottlingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

using Clock = std::chrono::steady_clock;

namespace {

int loopbackSocket(std::uint16_t port, bool listening)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const auto *where = reinterpret_cast<const sockaddr *>(&address);
    if (fd < 0 || (listening ? ::bind(fd, where, sizeof address) != 0 || ::listen(fd, 16) != 0
                             : ::connect(fd, where, sizeof address) != 0)) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace

ThrottlingProxy::ThrottlingProxy(const QByteArray &clockPort, std::size_t bytesPerSecond)
    : m_clockPort(static_cast<std::uint16_t>(clockPort.toUInt())), m_rate(bytesPerSecond)
{
    // Port 0 lets the system choose a free one, read back below for port().
    m_listener = loopbackSocket(0, true);
    if (m_listener < 0)
        throw std::runtime_error("the proxy cannot listen");
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&bound), &length);
    m_port = ntohs(bound.sin_port);
    m_acceptor = std::thread([this] { accept(); });
}

ThrottlingProxy::~ThrottlingProxy()
{
    // Set before the shutdowns, so that a relay listing its sockets too late for them still sees
    // it and ends.
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    {
        // Released before the joins below, since a relay takes the same mutex to end.
        const std::lock_guard lock(m_mutex);
        for (const int fd : m_sockets)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &relay : m_relays)
        relay.join();
    ::close(m_listener);
}

void ThrottlingProxy::accept()
{
    while (!m_stopping) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const std::lock_guard lock(m_mutex);
        m_relays.emplace_back([this, client] { relay(client); });
    }
}

// Both directions of one connection; the clock's bytes paced to the rate.
void ThrottlingProxy::relay(int client)
{
    const int clock = loopbackSocket(m_clockPort, false);
    {
        const std::lock_guard lock(m_mutex);
        m_sockets.push_back(client);
        if (clock >= 0)
            m_sockets.push_back(clock);
    }
    const auto started = Clock::now();
    std::uint64_t paced = 0; // bytes of the clock's carried so far
    char buffer[4096];
    pollfd ends[2] = {{client, POLLIN, 0}, {clock, POLLIN, 0}};
    while (clock >= 0 && !m_stopping && ::poll(ends, 2, 200) >= 0) {
        if (ends[0].revents) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0 || !sendAll(clock, buffer, static_cast<std::size_t>(got)))
                break;
        }
        if (ends[1].revents) {
            // Takes about a twentieth of a second's worth at most: 51 bytes at 1000 per second.
            const ssize_t got = ::recv(clock, buffer, std::min<std::size_t>(sizeof buffer, m_rate / 20 + 1), 0);
            if (got <= 0)
                break;
            paced += static_cast<std::uint64_t>(got);
            // Counted from the connection's start, so that small delays don't add up: at 1000
            // bytes per second, the 500th byte waits until 500 ms.
            std::this_thread::sleep_until(started + std::chrono::microseconds(paced * 1000000 / m_rate));
            if (!sendAll(client, buffer, static_cast<std::size_t>(got)))
                break;
        }
    }
    // Unlisted and closed under one lock, so that the destructor can't shut down a descriptor
    // number already reused.
    const std::lock_guard lock(m_mutex);
    m_sockets.remove(client);
    m_sockets.remove(clock);
    ::close(client);
    if (clock >= 0)
        ::close(clock);
}
