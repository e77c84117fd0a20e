#include "kronodex/library/ClockCall.h"

#include "kronodex/protocol/AfdCheck.h"

#include <algorithm>
#include <array>

namespace kronodex {

namespace {

using Clock = std::chrono::steady_clock;

// A result answer is a handful of bytes; anything longer is no result.
constexpr std::uint32_t kMaxResultBytes = 64;
constexpr std::uint32_t kMaxNsrDigits = 19;
constexpr std::size_t kChunk = 1 << 20;

bool isNsr(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

} // namespace

std::string withoutSurroundingBlanks(const std::string &text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), isBlank).base();
    return std::string(first, last);
}

ClockCall::ClockCall(const std::string &host, const std::string &port)
{
    const std::string portText = withoutSurroundingBlanks(port);
    const auto number = portText.empty() ? std::optional<std::uint16_t>(kDefaultPort) : net::parsePort(portText);
    if (number)
        m_socket = net::connectTo(withoutSurroundingBlanks(host), *number, kConnectTimeout, net::kLookupTimeout);
    m_connected = Clock::now();
}

bool ClockCall::send(const wire::Message &request, net::Deadline deadline)
{
    return m_socket.valid() && net::sendAll(m_socket, wire::encode(request), deadline) == net::Status::Ok;
}

bool ClockCall::receive(char *out, std::size_t size, net::Deadline deadline)
{
    return net::receiveExactly(m_socket, out, size, kSilenceTimeout, deadline) == net::Status::Ok;
}

std::optional<std::uint32_t> ClockCall::receiveLength(std::uint32_t limit, net::Deadline deadline)
{
    std::array<unsigned char, 4> bytes{};
    if (!receive(reinterpret_cast<char *>(bytes.data()), bytes.size(), deadline))
        return std::nullopt;
    const std::uint32_t length = wire::lengthAt(bytes.data());
    if (length > limit)
        return std::nullopt;
    return length;
}

// The rest of a result answer whose kind and field count have been read.
std::optional<std::int32_t> ClockCall::receiveResult(std::uint32_t length, const Admits &admits, net::Deadline deadline)
{
    if (length > kMaxResultBytes)
        return std::nullopt;
    std::string payload(length, '\0');
    payload[0] = wire::kResultado;
    payload[1] = 1;
    if (!receive(payload.data() + 2, length - 2, deadline))
        return std::nullopt;
    const auto answer = wire::decodePayload(payload);
    if (!answer || answer->fields.size() != 1)
        return std::nullopt;
    const auto code = wire::codeField(answer->fields[0]);
    if (!code || !admits(*code))
        return std::nullopt;
    return code;
}

std::optional<std::int32_t> ClockCall::result(const wire::Message &request, const Admits &admits)
{
    const net::Deadline deadline = m_connected + kCallTimeout;
    if (!send(request, deadline))
        return std::nullopt;
    const auto length = receiveLength(kMaxResultBytes, deadline);
    char head[2];
    if (!length || *length < 2 || !receive(head, 2, deadline) || head[0] != wire::kResultado || head[1] != 1)
        return std::nullopt;
    return receiveResult(*length, admits, deadline);
}

std::optional<ClockCall::Part> ClockCall::requestPart(const std::string &kind, AfdJoiner &output, const Admits &admits,
                                                      net::Deadline deadline, std::optional<std::uint64_t> firstNsr,
                                                      std::optional<afd::Layout> layout)
{
    if (!send({wire::kColeta, {kind}}, deadline))
        return std::nullopt;
    const auto length = receiveLength(wire::kMaxAnswerBytes, deadline);
    char head[2];
    if (!length || *length < 2 || !receive(head, 2, deadline))
        return std::nullopt;
    if (head[0] == wire::kResultado && head[1] == 1) {
        const auto code = receiveResult(*length, admits, deadline);
        return code ? std::optional(Part{code, {}}) : std::nullopt;
    }
    if (head[0] != wire::kDados || head[1] != 2)
        return std::nullopt;

    // D: the last NSR, then the records, which must fill the frame exactly.
    std::uint32_t left = *length - 2;
    const auto nsrLength = left >= 4 ? receiveLength(std::min(kMaxNsrDigits, left - 4), deadline) : std::nullopt;
    if (!nsrLength)
        return std::nullopt;
    left -= 4;
    Part part;
    std::string claimed(*nsrLength, '\0');
    if (!receive(claimed.data(), *nsrLength, deadline) || !isNsr(claimed))
        return std::nullopt;
    left -= *nsrLength;
    const auto dataLength = left >= 4 ? receiveLength(left - 4, deadline) : std::nullopt;
    if (!dataLength || *dataLength != left - 4)
        return std::nullopt;
    afd::FileCheck check(firstNsr, layout);
    std::string chunk;
    for (std::uint32_t remaining = *dataLength; remaining > 0;) {
        chunk.resize(std::min<std::size_t>(kChunk, remaining));
        if (!receive(chunk.data(), chunk.size(), deadline) || !output.feed(chunk))
            return std::nullopt;
        check.feed(chunk);
        remaining -= static_cast<std::uint32_t>(chunk.size());
    }
    // Only a file that holds together is believed, and the clock is told the
    // NSR of the last record that was written, not what it claims.
    if (!check.wholeFile() || claimed != afd::number(check.lastNsr(), 1))
        return std::nullopt;
    part.lastRecord = check.lastNsr();
    part.records = check.records();
    part.layout = check.layout();
    return part;
}

std::optional<ClockCall::Collection> ClockCall::collect(const std::string &kind, AtomicFile &output,
                                                        const Admits &admits)
{
    const net::Deadline drainEnd = m_connected + kDrainTimeout;
    AfdJoiner joined(output);
    joined.beginPart();
    const auto first = requestPart(kind, joined, admits, m_connected + kCallTimeout, std::nullopt, std::nullopt);
    if (!first)
        return std::nullopt;
    if (first->code)
        return Collection{first->code, {}, false};
    joined.keepPart(first->records);

    Collection collection{std::nullopt, afd::number(first->lastRecord, 1), true};
    std::uint64_t lastRecord = first->lastRecord;
    // The clock sends the next part on this connection while there is one. A
    // slow link drains a backlog part after part: each part must come whole
    // within its own bound, and none is asked for when, at the pace of the
    // last one, it would end too near the drain's end.
    net::Deadline partStarted = m_connected;
    for (;;) {
        const net::Deadline now = Clock::now();
        if (now + 2 * (now - partStarted) > drainEnd)
            break;
        partStarted = now;
        joined.beginPart();
        // Parts that overlap, go back, leave a gap or change layout are not one collection.
        const auto part = requestPart(kind, joined, admits, std::min(now + kCallTimeout, drainEnd), lastRecord + 1,
                                      first->layout);
        if (!part || part->code) { // what came whole before it stays
            if (!joined.dropPart())
                return std::nullopt;
            collection.confirmable = collection.confirmable && part; // an 8 leaves the conversation whole
            break;
        }
        joined.keepPart(part->records);
        collection.lastNsr = afd::number(part->lastRecord, 1);
        lastRecord = part->lastRecord;
    }
    if (!joined.finish())
        return std::nullopt;
    return collection;
}

void ClockCall::confirm(const std::string &lastNsr)
{
    const net::Deadline deadline = Clock::now() + kSilenceTimeout;
    if (!send({wire::kConfirmacao, {lastNsr}}, deadline))
        return;
    // Waiting for the answer keeps the connection open until the clock has
    // read the confirmation; whatever it says, the file is already kept.
    std::array<char, 4 + kMaxResultBytes> answer{};
    (void)net::receiveExactly(m_socket, answer.data(), 4, kSilenceTimeout, deadline);
}

} // namespace kronodex
