#include "kronodex/library/ClockCall.h"

#include <algorithm>
#include <array>

namespace kronodex {

namespace {

// A result answer is a handful of bytes; anything longer is no result.
constexpr std::uint32_t kMaxResultBytes = 64;
constexpr std::uint32_t kMaxNsrDigits = 19;
constexpr std::size_t kChunk = 1 << 20;

bool isNsr(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

ClockCall::ClockCall(const std::string &host, const std::string &port)
{
    const auto number = port.empty() ? std::optional<std::uint16_t>(kDefaultPort) : net::parsePort(port);
    if (number)
        m_socket = net::connectTo(host, *number, kConnectTimeout);
    m_deadline = net::deadlineIn(kCallTimeout);
}

bool ClockCall::send(const wire::Message &request)
{
    return m_socket.valid() && net::sendAll(m_socket, wire::encode(request), m_deadline) == net::Status::Ok;
}

bool ClockCall::receive(char *out, std::size_t size)
{
    return net::receiveExactly(m_socket, out, size, kSilenceTimeout, m_deadline) == net::Status::Ok;
}

std::optional<std::uint32_t> ClockCall::receiveLength(std::uint32_t limit)
{
    std::array<unsigned char, 4> bytes{};
    if (!receive(reinterpret_cast<char *>(bytes.data()), bytes.size()))
        return std::nullopt;
    const std::uint32_t length = wire::lengthAt(bytes.data());
    if (length > limit)
        return std::nullopt;
    return length;
}

// The rest of a result answer whose kind and field count have been read.
std::optional<std::int32_t> ClockCall::receiveResult(std::uint32_t length,
                                                     const Admits &admits)
{
    if (length > kMaxResultBytes)
        return std::nullopt;
    std::string payload(length, '\0');
    payload[0] = wire::kResultado;
    payload[1] = 1;
    if (!receive(payload.data() + 2, length - 2))
        return std::nullopt;
    const auto answer = wire::decodePayload(payload);
    if (!answer || answer->fields.size() != 1)
        return std::nullopt;
    const auto code = wire::codeField(answer->fields[0]);
    if (!code || !admits(*code))
        return std::nullopt;
    return code;
}

std::optional<std::int32_t> ClockCall::result(const wire::Message &request,
                                              const Admits &admits)
{
    if (!send(request))
        return std::nullopt;
    const auto length = receiveLength(kMaxResultBytes);
    char head[2];
    if (!length || *length < 2 || !receive(head, 2) || head[0] != wire::kResultado || head[1] != 1)
        return std::nullopt;
    return receiveResult(*length, admits);
}

std::optional<ClockCall::Collection> ClockCall::collect(const std::string &kind, AtomicFile &output,
                                                        const Admits &admits)
{
    if (!send({wire::kColeta, {kind}}))
        return std::nullopt;
    const auto length = receiveLength(wire::kMaxAnswerBytes);
    char head[2];
    if (!length || *length < 2 || !receive(head, 2))
        return std::nullopt;
    if (head[0] == wire::kResultado && head[1] == 1) {
        const auto code = receiveResult(*length, admits);
        return code ? std::optional(Collection{code, {}}) : std::nullopt;
    }
    if (head[0] != wire::kDados || head[1] != 2)
        return std::nullopt;

    // D: the last NSR, then the records, which must fill the frame exactly.
    std::uint32_t left = *length - 2;
    const auto nsrLength = left >= 4 ? receiveLength(std::min(kMaxNsrDigits, left - 4)) : std::nullopt;
    if (!nsrLength)
        return std::nullopt;
    left -= 4;
    Collection collection;
    collection.lastNsr.resize(*nsrLength);
    if (!receive(collection.lastNsr.data(), *nsrLength) || !isNsr(collection.lastNsr))
        return std::nullopt;
    left -= *nsrLength;
    const auto dataLength = left >= 4 ? receiveLength(left - 4) : std::nullopt;
    if (!dataLength || *dataLength != left - 4 || !output.open())
        return std::nullopt;
    std::string chunk;
    for (std::uint32_t remaining = *dataLength; remaining > 0;) {
        chunk.resize(std::min<std::size_t>(kChunk, remaining));
        if (!receive(chunk.data(), chunk.size()) || !output.write(chunk))
            return std::nullopt;
        remaining -= static_cast<std::uint32_t>(chunk.size());
    }
    return collection;
}

} // namespace kronodex
