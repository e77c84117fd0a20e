// Our library against a clock that lies about what it sends: it believes only
// a part that holds together, and confirms only what it wrote.

#include "dll1510/Kronodex.h"
#include "kronodex/protocol/Socket.h"
#include "kronodex/protocol/Wire.h"
#include "tests/support/AfdParts.h"
#include "tests/support/CaseName.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/Loopback.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace kronodex;
using namespace afdparts;
using namespace std::chrono_literals;

namespace {

// The claimed NSR travels in a field apart from the file's bytes, so a script can make the two
// disagree, as "100000" over records 1 to 100.
struct Part {
    std::string lastNsr; // what the clock claims
    std::string afd;
};

// Answers each collection request with the next scripted part (then 8), and
// every confirmation with 7, noting its NSR; a thread per connection, as the
// library may confirm on a new one.
class LyingClock {
public:
    explicit LyingClock(std::vector<Part> parts) : m_parts(std::move(parts))
    {
        std::uint16_t port = 0;
        m_listener = listenOnLoopback(8, port);
        EXPECT_GE(m_listener, 0);
        m_port = std::to_string(port);
        // The thread starts in the constructor's body, once every member exists, and its loop ends
        // when accept fails, which the destructor's shutdown brings about.
        m_acceptor = std::thread([this] {
            for (int fd; (fd = ::accept(m_listener, nullptr, nullptr)) >= 0;)
                m_connections.emplace_back([this, fd] { serve(net::Socket(fd)); });
        });
    }
    // The order matters: shutdown ends the accept loop, and joining the acceptor first means that
    // no connection is added while the list is walked. The descriptor is closed last, when no
    // thread can still be using it.
    ~LyingClock()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_acceptor.join();
        for (std::thread &connection : m_connections)
            connection.join();
        ::close(m_listener);
    }
    const char *port() const { return m_port.c_str(); }
    // Returns a copy made under the lock, since a serving thread may still be adding to the list.
    std::vector<std::string> confirmed()
    {
        const std::lock_guard lock(m_mutex);
        return m_confirmed;
    }

private:
    void serve(net::Socket connection)
    {
        for (std::string payload;
             net::receiveFrame(connection, wire::kMaxRequestBytes, 2s, 2s, payload) == net::Status::Ok;) {
            const auto request = wire::decodeRequest(payload);
            if (!request)
                return;
            std::string answer;
            // Held until the answer is sent, so connections take their turns at the script. A
            // confirmation is noted before its 7 goes out, so a caller that has read the 7 will
            // find it in confirmed().
            const std::lock_guard lock(m_mutex);
            if (request->kind == wire::kConfirmacao) {
                m_confirmed.push_back(request->fields[0]);
                answer = wire::encode({wire::kResultado, {"7"}});
            } else if (m_next < m_parts.size()) {
                // The place in the script belongs to the clock, not to the connection: a request
                // on a new connection gets the part after the last one given.
                const Part &next = m_parts[m_next++];
                answer = wire::encode({wire::kDados, {next.lastNsr, next.afd}});
            } else {
                answer = wire::encode({wire::kResultado, {"8"}});
            }
            if (net::sendAll(connection, answer, std::chrono::steady_clock::now() + 2s) != net::Status::Ok)
                return;
        }
    }

    std::vector<Part> m_parts;
    std::size_t m_next = 0;
    std::vector<std::string> m_confirmed;
    std::mutex m_mutex;
    int m_listener = -1;
    std::string m_port;
    std::thread m_acceptor;
    std::list<std::thread> m_connections; // only the acceptor adds to it
};

// In the table, code is 6 when the first part is already refused and 7 once one was kept, even if
// a later part is bad.
struct Lie {
    const char *name;
    std::vector<Part> parts;
    int code;
    std::string confirmed; // empty: nothing
    std::string file;      // what batidas.txt then holds
};
KRONODEX_NAMED_CASE(Lie)

const std::string kBefore = "da coleta anterior\r\n";

class LyingClocks : public ::testing::TestWithParam<Lie> {};

TEST_P(LyingClocks, nothingBeyondWhatWasWrittenIsConfirmed)
{
    TestFolder folder;
    CurrentDirectory inFolder(folder.path());
    // An earlier file lies in place, so a refused first part must leave it byte for byte as it
    // was.
    folder.write("batidas.txt", QByteArray::fromStdString(kBefore));
    LyingClock clock(GetParam().parts);
    EXPECT_EQ(coletaMarcacao("127.0.0.1", clock.port(), "batidas.txt", "N"), GetParam().code);
    const std::vector<std::string> confirmed = clock.confirmed();
    if (GetParam().confirmed.empty())
        EXPECT_TRUE(confirmed.empty());
    else
        EXPECT_EQ(confirmed, std::vector<std::string>{GetParam().confirmed});
    EXPECT_EQ(folder.read("batidas.txt").toStdString(), GetParam().file);
    EXPECT_EQ(folder.entries(), QStringList{"batidas.txt"}); // no work file left
}

std::string joinedByBareCr()
{
    std::string afd = part(1, 3);
    // Replaces 36 characters, a 34-character record and its CR LF, with the same record ended by
    // CR alone.
    afd.replace(afd.find(marking(2)), 2 + 34, marking(2, "\r")); // records 2 and 3 on one line
    return afd;
}

std::string withLfOnly(std::string afd)
{
    // Each pass shortens the text by one character, so searching again from the start comes to an
    // end.
    for (std::size_t at; (at = afd.find("\r\n")) != std::string::npos;)
        afd.replace(at, 2, "\n");
    return afd;
}

// Each lie breaks one rule. In aGapWithinAPart the claim of 3 matches the last record and the
// trailer counts the 2 present, so only the missing NSR 2 gives it away. In partsThatOverlap the
// second part starts at 41 instead of 101 and is refused whole: 101 to 160 are neither written nor
// confirmed. Parts that follow on become a single file, with one header and one trailer around
// records 1 to 110.
INSTANTIATE_TEST_SUITE_P(
    Table, LyingClocks,
    ::testing::Values(
        Lie{"claimsMoreThanItSent", {{"100000", part(1, 100)}}, 6, "", kBefore},
        Lie{"claimsLessThanItSent", {{"50", part(1, 100)}}, 6, "", kBefore},
        Lie{"noRecords", {{"0", header() + trailer(0)}}, 6, "", kBefore},
        Lie{"linesEndedByLfAlone", {{"3", withLfOnly(part(1, 3))}}, 6, "", kBefore},
        Lie{"twoRecordsJoinedByABareCr", {{"3", joinedByBareCr()}}, 6, "", kBefore},
        Lie{"aGapWithinAPart", {{"3", header() + marking(1) + marking(3) + trailer(2)}}, 6, "", kBefore},
        Lie{"noHeader", {{"3", part(1, 3).substr(header().size())}}, 6, "", kBefore},
        Lie{"partsThatOverlap", {{"100", part(1, 100)}, {"160", part(41, 160)}}, 7, "100", part(1, 100)},
        Lie{"aLaterPartCutOff",
            {{"100", part(1, 100)}, {"110", part(101, 110).substr(0, 300)}},
            7,
            "100",
            part(1, 100)},
        Lie{"aPartThatGoesBack", {{"100", part(50, 100)}, {"10", part(1, 10)}}, 7, "100", part(50, 100)},
        Lie{"aGapBetweenParts", {{"100", part(1, 100)}, {"110", part(102, 110)}}, 7, "100", part(1, 100)},
        Lie{"aLaterEmptyPart", {{"100", part(1, 100)}, {"100", header() + trailer(0)}}, 7, "100", part(1, 100)},
        Lie{"partsThatFollowOn", {{"100", part(1, 100)}, {"110", part(101, 110)}}, 7, "110", part(1, 110)},
        Lie{"a671RecordWithAWrongCrc",
            {{"3", header671() + marking671(1) + marking671(2, true) + marking671(3) + trailer671(3)}},
            6,
            "",
            kBefore},
        Lie{"a671RecordCutShort",
            {{"2", header671() + marking671(1) + marking671(2).substr(0, 40) + "\r\n" + trailer671(2)}},
            6,
            "",
            kBefore},
        Lie{"a671PartAfterA1510One", {{"100", part(1, 100)}, {"110", part671(101, 110)}}, 7, "100", part(1, 100)},
        Lie{"671PartsThatFollowOn", {{"100", part671(1, 100)}, {"110", part671(101, 110)}}, 7, "110", part671(1, 110)}),
    CaseName());

} // namespace
