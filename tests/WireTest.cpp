#include "dll1510/Kronodex.h"
#include "kronodex/library/ClockCall.h"
#include "kronodex/protocol/Socket.h"
#include "kronodex/protocol/Wire.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/Emulator.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TimeBounds.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace kronodex;
using namespace std::chrono_literals;

static std::string payloadOf(const std::string &frame) { return frame.substr(4); }

TEST(Wire, everyByteRoundTrips)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    const wire::Message sent{wire::kFuncionario, {"I", all, "", std::string(70000, 'x')}};
    const std::string frame = wire::encode(sent);
    const auto header = reinterpret_cast<const unsigned char *>(frame.data());
    EXPECT_EQ(wire::payloadLength(header, wire::kMaxAnswerBytes), frame.size() - 4);
    EXPECT_FALSE(wire::payloadLength(header, wire::kMaxRequestBytes)); // over the request bound
    const auto decoded = wire::decodeRequest(payloadOf(frame));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->fields, sent.fields);
}

TEST(Wire, malformedPayloadsAreRefused)
{
    const std::string good = payloadOf(wire::encode({wire::kColeta, {"N"}}));
    ASSERT_TRUE(wire::decodeRequest(good));
    const std::string cases[] = {
        "",
        "C",
        good.substr(0, good.size() - 1),                    // a field running past the end
        good + "x",                                         // bytes left over
        std::string("C\x09", 2),                            // more fields than allowed
        payloadOf(wire::encode({'Z', {"N"}})),              // unknown kind
        payloadOf(wire::encode({wire::kColeta, {}})),       // wrong field count
        payloadOf(wire::encode({wire::kResultado, {"7"}})), // an answer is no request
    };
    for (const std::string &payload : cases)
        EXPECT_FALSE(wire::decodeRequest(payload)) << testing::PrintToString(payload);
    EXPECT_TRUE(wire::decodeAnswer(payloadOf(wire::encode({wire::kResultado, {"-7"}}))));
    for (const char *code : {"", "7a", " 7", "99999999999999999999"})
        EXPECT_FALSE(wire::decodeAnswer(payloadOf(wire::encode({wire::kResultado, {code}})))) << code;
    const unsigned char tooSmall[4] = {0, 0, 0, 1};
    EXPECT_FALSE(wire::payloadLength(tooSmall, wire::kMaxAnswerBytes));
}

namespace {

// A peer that answers every connection with the given bytes, then closes.
class FakeClock {
public:
    // drip: the pause before each dripBytes of the reply, for a clock that trickles.
    explicit FakeClock(std::string reply, std::chrono::milliseconds drip = 0ms, std::size_t dripBytes = 1)
        : m_reply(std::move(reply))
    {
        std::uint16_t port = 0;
        m_listener = listenOnLoopback(4, port);
        EXPECT_GE(m_listener, 0);
        m_port = std::to_string(port);
        m_thread = std::thread([this, drip, dripBytes] {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            char request[256];
            (void)::recv(connection, request, sizeof request, 0);
            if (drip == 0ms) {
                (void)::send(connection, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
            } else {
                for (std::size_t i = 0; i < m_reply.size() && !m_stop; i += dripBytes) {
                    std::this_thread::sleep_for(drip);
                    (void)::send(connection, m_reply.data() + i, std::min(dripBytes, m_reply.size() - i), MSG_NOSIGNAL);
                }
            }
            std::this_thread::sleep_for(200ms);
            ::close(connection);
        });
    }
    ~FakeClock()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    const char *port() const { return m_port.c_str(); }

private:
    std::string m_reply;
    int m_listener = -1;
    std::string m_port;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace

TEST(Wire, libraryRefusesWhatAPeerShouldNotSend)
{
    const std::string answers[] = {
        std::string("\xff\xff\xff\xff", 4) + "R",             // an answer larger than any allowed
        std::string("\x00\x00\x00\x03", 4) + "R\x05x",        // a payload that does not parse
        wire::encode({wire::kResultado, {"13x"}}),            // a code that is no number
        wire::encode({wire::kDados, {"5", "0000000053..."}}), // data where a result belongs
        std::string("\x00\x00\x10\x00", 4) + "R",             // cut short
    };
    for (const std::string &answer : answers) {
        FakeClock peer(answer);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(cadastroFuncionario("127.0.0.1", peer.port(), "I", "12012345672", "Nome", "00000001"), 11)
            << testing::PrintToString(answer);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    }
}

// Codes a clock must not be able to pass off as another: beyond 32 bits, signed,
// padded, or one the request does not admit.
TEST(Wire, libraryTakesOnlyTheCodesARequestAdmits)
{
    TestFolder folder;
    CurrentDirectory inFolder(folder.path());
    folder.write("batidas.txt", "previous run\r\n");
    const std::string coleta[] = {"7", "4294967303", "4294967304", "+8", "08", "-8", "2147483655"};
    for (const std::string &code : coleta) {
        FakeClock peer(wire::encode({wire::kResultado, {code}}));
        EXPECT_EQ(coletaMarcacao("127.0.0.1", peer.port(), "batidas.txt", "N"), 6) << code;
    }
    EXPECT_EQ(folder.read("batidas.txt"), "previous run\r\n");
    EXPECT_EQ(folder.entries(), QStringList{"batidas.txt"}); // no work file left

    const std::string funcionario[] = {"4294967309", "14", "0", "013", "-13", "13 "};
    for (const std::string &code : funcionario) {
        FakeClock peer(wire::encode({wire::kResultado, {code}}));
        EXPECT_EQ(cadastroFuncionario("127.0.0.1", peer.port(), "I", "12012345672", "Nome", "00000001"), 11) << code;
    }
    const std::string empresa[] = {"4294967311", "16", "+15"};
    for (const std::string &code : empresa) {
        FakeClock peer(wire::encode({wire::kResultado, {code}}));
        EXPECT_EQ(cadastroEmpresa("127.0.0.1", peer.port(), "1", "11222333000181", "", "Empresa", "Rua"), 14) << code;
    }
    FakeClock accepted(wire::encode({wire::kResultado, {"12"}}));
    EXPECT_EQ(cadastroFuncionario("127.0.0.1", accepted.port(), "I", "12012345672", "Nome", "00000001"), 12);
}

// However slowly a clock trickles its answer (never silent long enough for
// the silence bound), the call ends within its bound.
TEST(WireSlow, aTricklingClockIsCutOffWithinTheWholeCallBound)
{
    TestFolder folder;
    CurrentDirectory inFolder(folder.path());
    FakeClock peer(wire::encode({wire::kDados, {"9", std::string(4000, 'x')}}), 4s, 64);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(coletaMarcacao("127.0.0.1", peer.port(), "batidas.txt", "N"), 6);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GT(took, 55s);
    EXPECT_LT(took, std::chrono::milliseconds(atMostMs(kCallTimeout.count(), 5000)));
    EXPECT_TRUE(folder.entries().isEmpty());
}

// Of a name's addresses, one that never answers holds up the next only for a
// moment: all of them share the connect bound.
TEST(Wire, anAddressThatNeverAnswersDoesNotHoldUpTheNext)
{
    TestFolder folder;
    Emulator clock(folder.file("relogio"));
    // A listener whose queue is full drops new connections unanswered.
    std::uint16_t holePort = 0;
    const int hole = listenOnLoopback(0, holePort);
    ASSERT_GE(hole, 0);
    std::vector<net::Socket> filling;
    for (int i = 0; i < 2; ++i)
        filling.push_back(net::connectTo("127.0.0.1", holePort, 500ms));
    auto started = std::chrono::steady_clock::now();
    ASSERT_FALSE(net::connectTo("127.0.0.1", holePort, 1s).valid()) << "the hole answered";
    ASSERT_GT(std::chrono::steady_clock::now() - started, 900ms);

    std::vector<net::Endpoint> endpoints = net::resolve("127.0.0.1", holePort);
    const auto clockPort = static_cast<std::uint16_t>(clock.port().toUInt());
    for (const net::Endpoint &endpoint : net::resolve("127.0.0.1", clockPort))
        endpoints.push_back(endpoint);
    started = std::chrono::steady_clock::now();
    EXPECT_TRUE(net::connectToAny(endpoints, 3s).valid());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    ::close(hole);
}

TEST(Wire, emulatorDropsMalformedRequestsAndGoesOn)
{
    TestFolder folder;
    Emulator clock(folder.file("relogio"));
    const auto port = static_cast<std::uint16_t>(clock.port().toUInt());
    for (const std::string &garbage : {std::string("\xff\xff\xff\xff", 4),
                                       std::string("\x00\x00\x00\x02"
                                                   "Z\x00",
                                                   6),
                                       std::string("GET / HTTP/1.0\r\n\r\n")}) {
        net::Socket socket = net::connectTo("127.0.0.1", port, 2s);
        ASSERT_TRUE(socket.valid());
        ASSERT_EQ(net::sendAll(socket, garbage, 2s), net::Status::Ok);
        std::string payload;
        EXPECT_EQ(net::receiveFrame(socket, wire::kMaxAnswerBytes, 5s, 5s, payload), net::Status::Closed);
    }
    EXPECT_EQ(cadastroFuncionario("127.0.0.1", clock.port(), "I", "12012345672", "Nome", "00000001"), 13);
    EXPECT_TRUE(clock.running());
}

// Connections that say nothing are let go within 2 s: they cannot keep the
// clock's 64 places from the collector for long.
TEST(WireSlow, idleConnectionsDoNotHoldTheClock)
{
    TestFolder folder;
    Emulator clock(folder.file("relogio"));
    const auto port = static_cast<std::uint16_t>(clock.port().toUInt());
    std::vector<net::Socket> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(net::connectTo("127.0.0.1", port, 2s));
        ASSERT_TRUE(idle.back().valid());
    }
    // Each is let go: the clock closes it, within the bound of 2 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(atMostMs(2000, 1500));
    for (const net::Socket &socket : idle) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        pollfd entry{socket.fd(), POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))), 1);
        char byte;
        EXPECT_EQ(::recv(socket.fd(), &byte, 1, 0), 0); // closed, nothing said
    }
    EXPECT_EQ(cadastroFuncionario("127.0.0.1", clock.port(), "I", "12012345672", "Nome", "00000001"), 13);
}

// Only a complete dotted quad or an IPv6 literal is an address; "007" is a
// name, looked up in the hosts file (the system would read it as 0.0.0.7).
TEST(Wire, aNameIsLookedUpAsAName)
{
    TestFolder folder;
    folder.write("hosts", "# comment\n10.0.0.9 outro\n127.0.0.1\tlocalhost 007 # relógio\n::1 0x7f.1\n");
    const auto addressOf = [&](const std::string &host) {
        const std::vector<net::Endpoint> found = net::resolve(host, 7510, folder.file("hosts").toStdString());
        if (found.empty())
            return std::string("nada");
        char text[64] = {};
        const auto *address = reinterpret_cast<const sockaddr *>(found.front().address.data());
        if (address->sa_family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(address)->sin_addr, text, sizeof text);
        else
            ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr, text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(addressOf("007"), "127.0.0.1");
    EXPECT_EQ(addressOf("0x7f.1"), "::1");
    EXPECT_EQ(addressOf("192.168.001.010"), "192.168.1.10"); // decimal, not octal
    EXPECT_EQ(addressOf("::1"), "::1");
    EXPECT_EQ(addressOf("12"), "nada"); // not 0.0.0.12
    EXPECT_EQ(addressOf("1.2.3"), "nada");
    EXPECT_EQ(addressOf("256.1.1.1"), "nada");
}
