// The library's conversation with a clock on its own (ClockCall), against a
// peer on loopback that answers what the test says, or says nothing.

#include "kronodex/library/ClockCall.h"
#include "kronodex/protocol/Wire.h"
#include "tests/support/Loopback.h"
#include "tests/support/TimeBounds.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace kronodex;

namespace {

// Accepts one connection, reads the request, sends reply (nothing: stays
// silent) and holds the connection until it goes.
class Peer {
public:
    explicit Peer(std::string reply) : m_reply(std::move(reply))
    {
        std::uint16_t port = 0;
        m_listener = listenOnLoopback(1, port);
        EXPECT_GE(m_listener, 0);
        m_port = std::to_string(port);
        m_thread = std::thread([this] {
            m_connection = ::accept(m_listener, nullptr, nullptr);
            if (m_connection < 0)
                return;
            char request[256];
            (void)::recv(m_connection, request, sizeof request, 0);
            if (!m_reply.empty())
                (void)::send(m_connection, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
            char rest;
            while (::recv(m_connection, &rest, 1, 0) > 0) {
            }
        });
    }
    ~Peer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_connection >= 0)
            ::shutdown(m_connection, SHUT_RDWR);
        m_thread.join();
        if (m_connection >= 0)
            ::close(m_connection);
        ::close(m_listener);
    }
    const std::string &port() const { return m_port; }

private:
    std::string m_reply;
    int m_listener = -1;
    std::atomic<int> m_connection{-1};
    std::string m_port;
    std::thread m_thread;
};

const wire::Message kRequest{wire::kEmpresa, {"1", "11222333000181", "", "Padaria Ltda", "Rua A, 1"}};
const ClockCall::Admits kOnly13 = [](std::int32_t code) { return code == 13; };

std::string resultFrame(const std::string &code) { return wire::encode({wire::kResultado, {code}}); }

std::int64_t millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(ClockCall, anAdmittedAnswerIsTheResult)
{
    const Peer peer(resultFrame("13"));
    ClockCall call(" 127.0.0.1\t", " " + peer.port() + "\r\n"); // blanks around them do not count
    ASSERT_TRUE(call.connected());
    EXPECT_EQ(call.result(kRequest, kOnly13), std::optional<std::int32_t>(13));
}

// An answer the request does not admit is no answer, at once: the call does
// not wait on for a better one.
TEST(ClockCall, anAnswerNotAdmittedIsNoAnswerAtOnce)
{
    for (const char *code : {"7", "x", "13 "}) {
        const Peer peer(resultFrame(code));
        ClockCall call("127.0.0.1", peer.port());
        ASSERT_TRUE(call.connected());
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(call.result(kRequest, kOnly13)) << code;
        EXPECT_LT(millisecondsSince(started), atMostMs(0, kSilenceTimeout.count() / 2)) << code;
    }
}

TEST(ClockCall, aPortThatIsNoPortConnectsNowhere)
{
    const Peer peer(resultFrame("13"));
    for (const char *port : {"0", "65536", "-1", "75 10", "porta", "0x1d56"})
        EXPECT_FALSE(ClockCall("127.0.0.1", port).connected()) << port;
}

TEST(ClockCall, aClosedPortIsNotConnected)
{
    std::uint16_t free = 0;
    const int listener = listenOnLoopback(1, free);
    ASSERT_GE(listener, 0);
    ::close(listener); // nothing listens there now
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ClockCall("127.0.0.1", std::to_string(free)).connected());
    EXPECT_LT(millisecondsSince(started), atMostMs(0, kConnectTimeout.count() / 2)); // refused, not waited out
}

// The stand-in's blanks are C's white space; any other byte is part of the text.
TEST(ClockCall, withoutSurroundingBlanksTakesCsWhiteSpace)
{
    const std::pair<std::string, std::string> cases[] = {{"", ""},
                                                         {" \t\r\n\v\f", ""},
                                                         {" 7510 ", "7510"},
                                                         {"a b", "a b"},
                                                         {"\x01x\x01", "\x01x\x01"},
                                                         {"\tx", "x"},
                                                         {std::string("x\0", 2), std::string("x\0", 2)}};
    for (const auto &[text, trimmed] : cases)
        EXPECT_EQ(withoutSurroundingBlanks(text), trimmed);
}

// A clock that says nothing is given up on after the silence bound, well
// before the whole call's.
TEST(ClockCallSlow, aSilentClockIsGivenUpOnAfterTheSilenceBound)
{
    const Peer peer("");
    ClockCall call("127.0.0.1", peer.port());
    ASSERT_TRUE(call.connected());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(call.result(kRequest, kOnly13));
    const std::int64_t took = millisecondsSince(started);
    EXPECT_GE(took, kSilenceTimeout.count() - 100);
    EXPECT_LT(took, atMostMs(kSilenceTimeout.count(), 2000));
}
