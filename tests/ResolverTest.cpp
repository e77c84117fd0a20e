// Host names looked up through a DNS of the test's own: a private mount and
// network namespace where /etc/resolv.conf names a small server on 127.0.0.1
// that answers late, or never.

#include "dll1510/Kronodex.h"
#include "dll1510/ResultCodes.h"
#include "kronodex/protocol/Socket.h"
#include "tests/support/Emulator.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TimeBounds.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

using namespace std::chrono_literals;
using namespace kronodex;

namespace {

// A DNS server on 127.0.0.1:53 that answers every A query with 127.0.0.1 and
// every other one with no record, each delay after it came, or never.
class LateDns {
public:
    static constexpr auto kNever = std::chrono::milliseconds::max();

    explicit LateDns(std::chrono::milliseconds delay) : m_delay(delay)
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            error = std::string("porta 53: ") + std::strerror(errno);
            return;
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~LateDns()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int queries() const { return m_queries; }

    std::string error;

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::string reply;
        sockaddr_in to;
    };

    static std::string replyTo(const std::string &query)
    {
        std::size_t at = 12;
        while (at < query.size() && query[at] != 0)
            at += 1 + static_cast<unsigned char>(query[at]);
        if (query.size() < 12 || at + 5 > query.size())
            return {};
        const bool a = query[at + 1] == 0 && query[at + 2] == 1;
        std::string reply = query.substr(0, at + 5);            // the header and the question
        reply[2] = static_cast<char>(0x84 | (query[2] & 0x01)); // an authoritative answer, recursion as asked
        reply[3] = static_cast<char>(0x80);
        reply.replace(4, 8, std::string("\0\1\0\0\0\0\0\0", 8));
        if (a) {
            reply[7] = 1;
            reply += std::string("\xc0\x0c\0\1\0\1\0\0\0\x3c\0\4\x7f\0\0\1", 16);
        }
        return reply;
    }

    void serve()
    {
        std::deque<Pending> pending;
        while (!m_stop) {
            pollfd entry{m_socket, POLLIN, 0};
            if (::poll(&entry, 1, 20) > 0) {
                char buffer[512];
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const auto got = ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from),
                                            &length);
                if (got > 0) {
                    ++m_queries;
                    if (m_delay != kNever)
                        pending.push_back({std::chrono::steady_clock::now() + m_delay,
                                           replyTo(std::string(buffer, static_cast<std::size_t>(got))), from});
                }
            }
            while (!pending.empty() && pending.front().due <= std::chrono::steady_clock::now()) {
                const Pending &next = pending.front();
                ::sendto(m_socket, next.reply.data(), next.reply.size(), 0,
                         reinterpret_cast<const sockaddr *>(&next.to), sizeof next.to);
                pending.pop_front();
            }
        }
    }

    std::chrono::milliseconds m_delay;
    int m_socket = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_queries{0};
    std::thread m_thread;
};

// This thread (and the threads and processes it starts) in a mount and network
// namespace of its own, where /etc/resolv.conf names 127.0.0.1 only and waits
// long for it. It stays there (threads that share its folders may not leave);
// ctest runs each test in a process of its own, and a later test in the same
// process finds the machine's resolv.conf back and a loopback of its own.
class PrivateResolver : public ::testing::Test {
protected:
    TestFolder folder;
    std::string skipped; // why the namespace could not be made

    void SetUp() override
    {
        if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
            return skip("unshare (é preciso ser root)");
        // Nothing mounted here may reach the machine's own namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return skip("mount --make-rprivate /");
        if (!loopbackUp())
            return skip("ip link set lo up");
        folder.write("resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
        if (::mount(folder.file("resolv.conf").toLocal8Bit().constData(), "/etc/resolv.conf", nullptr, MS_BIND,
                    nullptr) != 0)
            return skip("mount --bind sobre /etc/resolv.conf");
        m_bound = true;
    }
    void TearDown() override
    {
        if (m_bound)
            ::umount2("/etc/resolv.conf", MNT_DETACH);
    }

private:
    void skip(const char *step) { skipped = std::string(step) + ": " + std::strerror(errno); }
    static bool loopbackUp()
    {
        const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq loopback{};
        std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = probe >= 0 && ::ioctl(probe, SIOCGIFFLAGS, &loopback) == 0;
        loopback.ifr_flags |= IFF_UP;
        up = up && ::ioctl(probe, SIOCSIFFLAGS, &loopback) == 0;
        if (probe >= 0)
            ::close(probe);
        return up;
    }

    bool m_bound = false;
};

#define SKIP_WITHOUT_PRIVATE_RESOLVER()                                                                                \
    if (!skipped.empty())                                                                                              \
    GTEST_SKIP() << "no private resolver: " << skipped

#define START_DNS(name, delay)                                                                                         \
    LateDns name(delay);                                                                                               \
    if (!name.error.empty())                                                                                           \
    GTEST_SKIP() << "no private resolver: " << name.error

std::uint16_t portOf(const net::Endpoint &endpoint)
{
    sockaddr_in address{};
    std::memcpy(&address, endpoint.address.data(), std::min(sizeof address, endpoint.address.size()));
    return ntohs(address.sin_port);
}

using Resolver = PrivateResolver;
using ResolverSlow = PrivateResolver;

} // namespace

// A lookup that outlasts its bound is not asked again while it runs: every
// call for that name waits for the same one, each within its own bound.
TEST_F(Resolver, aLookupThatOutlastsItsBoundIsSharedNotRepeated)
{
    SKIP_WITHOUT_PRIVATE_RESOLVER();
    START_DNS(dns, LateDns::kNever);
    for (int call = 0; call < 3; ++call) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(net::resolve("mudo.kronodex.test", 7510, 300ms).empty());
        EXPECT_GE(timer.elapsed(), 290);
        EXPECT_LT(timer.elapsed(), atMostMs(300, 700));
    }
    const int asked = dns.queries();
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(net::resolve("outro.kronodex.test", 7510, 300ms).empty());
    EXPECT_GT(dns.queries(), asked); // another name has a lookup of its own
}

TEST_F(Resolver, aLateAnswerWithinTheBoundGivesTheAddressAndPort)
{
    SKIP_WITHOUT_PRIVATE_RESOLVER();
    START_DNS(dns, 400ms);
    const std::vector<net::Endpoint> found = net::resolve("relogio.kronodex.test", 7510, 3s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].family, AF_INET);
    EXPECT_EQ(portOf(found[0]), 7510);
    // Asked again for another port, the same name comes with that one.
    EXPECT_EQ(portOf(net::resolve("relogio.kronodex.test", 3000, 3s).at(0)), 3000);
}

// The 3 s to connect start once the name is known.
TEST_F(ResolverSlow, aDnsAnsweringIn3500msStillReachesTheClock)
{
    SKIP_WITHOUT_PRIVATE_RESOLVER();
    START_DNS(dns, 3500ms);
    Emulator clock(folder.file("clock"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(cadastroEmpresa("relogio.kronodex.test", clock.port(), "1", "11222333000181", "", "Padaria Ltda",
                              "Rua das Flores, 100"),
              empresa::kAceito);
    EXPECT_GE(timer.elapsed(), 3500);
}

// A DNS that never answers costs each call the lookup bound, then the clock
// counts as unreachable; the second call starts no lookup of its own.
TEST_F(ResolverSlow, aSilentDnsCostsEachCallTheLookupBound)
{
    SKIP_WITHOUT_PRIVATE_RESOLVER();
    START_DNS(dns, LateDns::kNever);
    Emulator clock(folder.file("clock"));
    int asked = 0;
    for (int call = 0; call < 2; ++call) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(coletaMarcacao("relogio.kronodex.test", clock.port(), folder.file("batidas.txt").toLocal8Bit(), "N"),
                  coleta::kDesconectado);
        EXPECT_GE(timer.elapsed(), net::kLookupTimeout.count() - 100);
        EXPECT_LT(timer.elapsed(), atMostMs(net::kLookupTimeout.count(), 1500));
        if (call == 0)
            asked = dns.queries();
    }
    EXPECT_GT(asked, 0);
    EXPECT_EQ(dns.queries(), asked);
}
