#include "kronodex/protocol/Socket.h"

#include "kronodex/protocol/HostName.h"
#include "kronodex/protocol/SystemMessage.h"
#include "kronodex/protocol/Wire.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kronodex::net {

using Clock = std::chrono::steady_clock;

// The few calls that differ between Winsock and POSIX sockets.
namespace {

#ifdef _WIN32
void closeSocket(NativeSocket fd) { ::closesocket(fd); }
// select rather than WSAPoll, which does not report a refused connect on older Windows.
// Which of fds are ready (or failed), within timeoutMs.
std::vector<bool> waitForAny(const std::vector<NativeSocket> &fds, short events, int timeoutMs)
{
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    for (const NativeSocket fd : fds) {
        FD_SET(fd, &ready);
        FD_SET(fd, &failed);
    }
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const bool reading = events & POLLIN;
    std::vector<bool> result(fds.size(), false);
    if (::select(0, reading ? &ready : nullptr, reading ? nullptr : &ready, &failed, &timeout) > 0)
        for (std::size_t i = 0; i < fds.size(); ++i)
            result[i] = FD_ISSET(fds[i], &ready) || FD_ISSET(fds[i], &failed);
    return result;
}
bool interrupted() { return false; }
bool wouldBlock() { return ::WSAGetLastError() == WSAEWOULDBLOCK; }
bool connectPending() { return ::WSAGetLastError() == WSAEWOULDBLOCK; }
bool setBlocking(NativeSocket fd, bool blocking)
{
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(fd, FIONBIO, &nonBlocking) == 0;
}
// A TCP socket of family.
NativeSocket openSocket(int family)
{
    const SOCKET fd = ::WSASocketW(family, SOCK_STREAM, 0, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return fd == INVALID_SOCKET ? kNoSocket : fd;
}
// Winsock wants starting once per process; a DLL cannot rely on its host for that.
bool startSockets()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
int sendSome(NativeSocket fd, const char *data, std::size_t size)
{
    return ::send(fd, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
}
int receiveSome(NativeSocket fd, char *out, std::size_t size)
{
    return ::recv(fd, out, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
}
#else
void closeSocket(NativeSocket fd) { ::close(fd); }
bool interrupted() { return errno == EINTR; }
std::vector<bool> waitForAny(const std::vector<NativeSocket> &fds, short events, int timeoutMs)
{
    std::vector<pollfd> entries;
    entries.reserve(fds.size());
    for (const NativeSocket fd : fds)
        entries.push_back({fd, events, 0});
    std::vector<bool> result(fds.size(), false);
    for (;;) {
        const int ready = ::poll(entries.data(), static_cast<nfds_t>(entries.size()), timeoutMs);
        if (ready < 0 && interrupted())
            continue;
        for (std::size_t i = 0; ready > 0 && i < entries.size(); ++i)
            result[i] = entries[i].revents != 0;
        return result;
    }
}
bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }
bool connectPending() { return errno == EINPROGRESS; }
bool setBlocking(NativeSocket fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK) == 0;
}
NativeSocket openSocket(int family) { return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0); }
bool startSockets() { return true; }
ssize_t sendSome(NativeSocket fd, const char *data, std::size_t size)
{
    return ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}
ssize_t receiveSome(NativeSocket fd, char *out, std::size_t size) { return ::recv(fd, out, size, MSG_DONTWAIT); }
#endif

bool waitFor(NativeSocket fd, short events, int timeoutMs) { return waitForAny({fd}, events, timeoutMs)[0]; }

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// How long an address has to answer before the next one is tried beside it.
constexpr milliseconds kNextAddressAfter{250};

// A connect under way to one address.
struct Attempt {
    Socket socket;
    bool pending = false; // false: it connected at once
};

std::optional<Attempt> startConnect(const Endpoint &endpoint)
{
    Socket socket(openSocket(endpoint.family));
    if (!socket.valid() || !setBlocking(socket.fd(), false))
        return std::nullopt;
    sockaddr_storage target{};
    if (endpoint.address.size() > sizeof target)
        return std::nullopt;
    std::memcpy(&target, endpoint.address.data(), endpoint.address.size());
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr *>(&target),
                  static_cast<int>(endpoint.address.size())) == 0)
        return Attempt{std::move(socket), false};
    if (!connectPending())
        return std::nullopt;
    return Attempt{std::move(socket), true};
}

bool connectSucceeded(NativeSocket fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) == 0 && error == 0;
}

Socket connected(Socket socket)
{
#ifdef _WIN32
    // Sends and receives only follow a poll that said they can proceed: the
    // socket stays non-blocking, the one way Winsock has to never block.
    return socket;
#else
    return setBlocking(socket.fd(), true) ? std::move(socket) : Socket();
#endif
}

} // namespace

Socket &Socket::operator=(Socket &&other) noexcept
{
    if (this != &other) {
        if (valid())
            closeSocket(m_fd);
        m_fd = other.release();
    }
    return *this;
}

Socket::~Socket()
{
    if (valid())
        closeSocket(m_fd);
}

NativeSocket Socket::release()
{
    const NativeSocket fd = m_fd;
    m_fd = kNoSocket;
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

namespace {

// What the system's resolver gives host (hosts file, DNS, ...) for port 0, added to endpoints.
void addResolved(const std::string &host, std::vector<Endpoint> &endpoints, int flags = 0)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo *addresses = nullptr;
    if (::getaddrinfo(host.c_str(), "0", &hints, &addresses) != 0)
        return;
    for (const addrinfo *address = addresses; address; address = address->ai_next)
        endpoints.push_back(
            {address->ai_family, std::string(reinterpret_cast<const char *>(address->ai_addr), address->ai_addrlen)});
    ::freeaddrinfo(addresses);
}

// All of a name's lookups, as long as they take, for port 0.
std::vector<Endpoint> lookUp(const std::string &host, const std::string &hostsFile)
{
    std::vector<Endpoint> endpoints;
    if (host.find(':') != std::string::npos || !readAsNumberBySystem(host)) {
        addResolved(host, endpoints); // a name the system looks up
    } else {
        // A name the system would take for a number: the hosts file, then
        // DNS, where the final dot makes it a name, as the resolver would
        // ask: under each search domain, then as it is.
        endpoints = fromHostsFile(hostsFile, host, 0);
        const std::string name = host.back() == '.' ? host.substr(0, host.size() - 1) : host;
        if (host.back() != '.')
            for (const std::string &domain : searchDomains())
                addResolved(std::string(name).append(".").append(domain).append("."), endpoints);
        addResolved(name + ".", endpoints);
    }
    return endpoints;
}

template <typename SocketAddress>
void setPortOf(Endpoint &endpoint, std::uint16_t port)
{
    SocketAddress address{};
    if (endpoint.address.size() != sizeof address)
        return;
    std::memcpy(&address, endpoint.address.data(), sizeof address);
    if constexpr (std::is_same_v<SocketAddress, sockaddr_in>)
        address.sin_port = htons(port);
    else
        address.sin6_port = htons(port);
    std::memcpy(endpoint.address.data(), &address, sizeof address);
}

std::vector<Endpoint> withPort(std::vector<Endpoint> endpoints, std::uint16_t port)
{
    for (Endpoint &endpoint : endpoints) {
        if (endpoint.family == AF_INET)
            setPortOf<sockaddr_in>(endpoint, port);
        else if (endpoint.family == AF_INET6)
            setPortOf<sockaddr_in6>(endpoint, port);
    }
    return endpoints;
}

// One name's lookup under way: shared by the calls that wait for it and by the
// thread that does it, which goes on when they have given up.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<Endpoint> endpoints;
};

// The lookups under way, one per name (and hosts file). Never destroyed: a
// lookup still running as the process ends may reach it to the last.
struct Lookups {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Lookup>> running;
};

Lookups &lookups()
{
    static Lookups *const all = new Lookups;
    return *all;
}

// Names whose lookups hang cost a thread each up to this many; a further name
// is then not looked up at all.
constexpr std::size_t kMaxRunningLookups = 16;

// A library may be unloaded while one of its lookups still runs in its code:
// once a lookup has started, the module holding this code stays loaded.
void keepCodeLoaded()
{
    static const char here = 0;
    static const bool kept = [] {
#ifdef _WIN32
        HMODULE module = nullptr;
        return ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                    reinterpret_cast<LPCWSTR>(&here), &module) != 0;
#else
        Dl_info info{};
        return ::dladdr(&here, &info) != 0 && info.dli_fname &&
               ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
#endif
    }();
    (void)kept;
}

// The lookup of host under way, joined, or a new one started on a thread of
// its own with copies of what it needs; none when too many hang.
std::shared_ptr<Lookup> lookupOf(const std::string &host, const std::string &hostsFile)
{
    std::string key = hostsFile;
    key += '\0';
    key += host;
    Lookups &all = lookups();
    const std::lock_guard<std::mutex> lock(all.mutex);
    if (const auto found = all.running.find(key); found != all.running.end())
        return found->second;
    if (all.running.size() >= kMaxRunningLookups)
        return nullptr;
    auto lookup = std::make_shared<Lookup>();
    keepCodeLoaded();
    try {
        std::thread([lookup, key, host, hostsFile] {
            std::vector<Endpoint> found;
            try {
                found = lookUp(host, hostsFile);
            } catch (...) {
                // out of memory: as a name unknown
            }
            {
                Lookups &all = lookups();
                const std::lock_guard<std::mutex> lock(all.mutex);
                all.running.erase(key);
            }
            {
                const std::lock_guard<std::mutex> lock(lookup->mutex);
                lookup->endpoints = std::move(found);
                lookup->finished = true;
            }
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return nullptr; // no thread to be had
    }
    all.running.emplace(std::move(key), lookup);
    return lookup;
}

} // namespace

std::vector<Endpoint> resolve(const std::string &host, std::uint16_t port, milliseconds lookupTimeout)
{
    return resolve(host, port, systemHostsFile(), lookupTimeout);
}

std::vector<Endpoint> resolve(const std::string &host, std::uint16_t port, const std::string &hostsFile,
                              milliseconds lookupTimeout)
{
    const auto deadline = Clock::now() + lookupTimeout;
    if (host.empty() || !startSockets())
        return {};
    if (const auto address = dottedQuad(host, port))
        return {*address};
    std::vector<Endpoint> literal;
    if (host.find(':') != std::string::npos)
        addResolved(host, literal, AI_NUMERICHOST); // asks no one
    if (!literal.empty())
        return withPort(std::move(literal), port);

    const std::shared_ptr<Lookup> lookup = lookupOf(host, hostsFile);
    if (!lookup)
        return {};
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; }))
        return {}; // left to finish on its own; the next call for the name waits for it
    return withPort(lookup->endpoints, port);
}

Socket connectToAny(const std::vector<Endpoint> &endpoints, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    if (!startSockets())
        return {};
    std::vector<Socket> pending;
    std::size_t next = 0;
    auto nextStart = Clock::now();
    for (;;) {
        // The next address starts when none is pending, or the last has had its moment.
        if (next < endpoints.size() && (pending.empty() || Clock::now() >= nextStart)) {
            auto attempt = startConnect(endpoints[next++]);
            if (attempt && !attempt->pending)
                return connected(std::move(attempt->socket));
            if (attempt) {
                pending.push_back(std::move(attempt->socket));
                nextStart = Clock::now() + kNextAddressAfter;
            }
            continue;
        }
        const int left = remainingMs(deadline);
        if (pending.empty() || left == 0)
            return {};
        const int wait = next < endpoints.size() ? std::min(left, remainingMs(nextStart)) : left;
        std::vector<NativeSocket> fds;
        fds.reserve(pending.size());
        for (const Socket &socket : pending)
            fds.push_back(socket.fd());
        const std::vector<bool> ready = waitForAny(fds, POLLOUT, wait);
        for (std::size_t i = ready.size(); i-- > 0;) {
            if (!ready[i])
                continue;
            if (connectSucceeded(pending[i].fd()))
                return connected(std::move(pending[i]));
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i)); // refused, unreachable
        }
    }
}

Socket connectTo(const std::string &host, std::uint16_t port, milliseconds timeout, milliseconds lookupTimeout)
{
    return connectToAny(resolve(host, port, lookupTimeout), timeout);
}

namespace {

std::string lastSocketError() { return lastSocketMessage(); }

} // namespace

Listener listenOn(const std::string &address, std::uint16_t port)
{
    Listener listener;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (!startSockets() || ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 ||
        !found) {
        listener.error = "endereço inválido: " + address;
        return listener;
    }
    Socket socket(openSocket(found->ai_family));
#ifdef _WIN32
    // Windows' SO_REUSEADDR would let another program take the port from under
    // the clock; exclusive use is what a server wants there.
    const BOOL option = TRUE;
    const int name = SO_EXCLUSIVEADDRUSE;
#else
    // A restarted clock listens again at once on the port it had.
    const int option = 1;
    const int name = SO_REUSEADDR;
#endif
    const bool ok = socket.valid() &&
                    ::setsockopt(socket.fd(), SOL_SOCKET, name, reinterpret_cast<const char *>(&option),
                                 sizeof option) == 0 &&
                    ::bind(socket.fd(), found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 &&
                    ::listen(socket.fd(), 16) == 0;
    ::freeaddrinfo(found);
    if (!ok) {
        listener.error = "não foi possível escutar em " + address + ":" + std::to_string(port) + ": " +
                         lastSocketError();
        return listener;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "0";
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr *>(&bound), &length) == 0)
        ::getnameinfo(reinterpret_cast<sockaddr *>(&bound), length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV);
    listener.address = host;
    listener.port = parsePort(service).value_or(0);
    listener.socket = std::move(socket);
    return listener;
}

Socket acceptNext(const Socket &listener)
{
#ifdef _WIN32
    Socket connection(::accept(listener.fd(), nullptr, nullptr));
    // It takes the listener's blocking mode; sends and receives here expect a
    // socket that never blocks (connected()).
    if (connection.valid() && !setBlocking(connection.fd(), false))
        return Socket();
#else
    Socket connection(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
#endif
    // An answer ends with a small write (a part's trailer, a result): sent at
    // once, not held back until the peer acknowledges the rest.
    const int noDelay = 1;
    if (connection.valid())
        ::setsockopt(connection.fd(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&noDelay),
                     sizeof noDelay);
    return connection;
}

Status sendAll(const Socket &socket, std::string_view bytes, Deadline deadline)
{
    while (!bytes.empty()) {
        if (!waitFor(socket.fd(), POLLOUT, remainingMs(deadline)))
            return Status::TimedOut;
        const auto sent = sendSome(socket.fd(), bytes.data(), bytes.size());
        if (sent < 0) {
            if (interrupted() || wouldBlock())
                continue;
            return Status::Closed;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return Status::Ok;
}

Status receiveExactly(const Socket &socket, char *out, std::size_t size, milliseconds silence, Deadline deadline)
{
    while (size > 0) {
        const int wait = std::min(static_cast<int>(silence.count()), remainingMs(deadline));
        if (!waitFor(socket.fd(), POLLIN, wait))
            return Status::TimedOut;
        const auto got = receiveSome(socket.fd(), out, size);
        if (got == 0)
            return Status::Closed;
        if (got < 0) {
            if (interrupted() || wouldBlock())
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
    const Deadline deadline = deadlineIn(total);
    unsigned char header[4];
    if (const Status status = receiveExactly(socket, reinterpret_cast<char *>(header), 4, silence, deadline);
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
        if (const Status status = receiveExactly(socket, payload.data() + have, chunk, silence, deadline);
            status != Status::Ok)
            return status;
    }
    return Status::Ok;
}

} // namespace kronodex::net
