/*
 * Builds and parses frames: a four-byte big-endian payload length, then a kind byte, a field-count
 * byte and the fields, each behind its own four-byte length. On receipt, payloadLength checks the
 * header before the payload is read; decodeRequest or decodeAnswer then splits it through
 * decodePayload and accepts only listed pairs of kind and field count. Numeric fields are decimal
 * text, parsed by decimalField or codeField.
 */
#include "kronodex/protocol/Wire.h"

#include <charconv>
#include <cstdint>

namespace kronodex::wire {

static void appendLength(std::string &out, std::uint32_t length)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((length >> shift) & 0xff));
}

std::uint32_t lengthAt(const unsigned char bytes[4])
{
    // Each byte is widened before shifting: promoted to a signed int, a first byte of 128 or more
    // would reach the sign bit.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

// One field "abc" gives a payload of 1 + 1 + 4 + 3 = 9 bytes and a frame of 13.
std::string encode(const Message &message)
{
    std::string payload;
    payload.push_back(message.kind);
    payload.push_back(static_cast<char>(message.fields.size()));
    for (const std::string &field : message.fields) {
        appendLength(payload, static_cast<std::uint32_t>(field.size()));
        payload += field;
    }
    std::string frame;
    frame.reserve(payload.size() + 4);
    appendLength(frame, static_cast<std::uint32_t>(payload.size()));
    frame += payload;
    return frame;
}

std::string encodeDataHead(std::string_view lastNsr, std::uint32_t afdSize)
{
    std::string head;
    // The length also counts the afdSize bytes that must follow this head. With lastNsr "12" and
    // afdSize 100 it is 112, while the head itself is 16 bytes.
    appendLength(head, static_cast<std::uint32_t>(2 + 4 + lastNsr.size() + 4) + afdSize);
    head.push_back(kDados);
    head.push_back(2);
    appendLength(head, static_cast<std::uint32_t>(lastNsr.size()));
    head += lastNsr;
    appendLength(head, afdSize);
    return head;
}

std::optional<std::uint32_t> payloadLength(const unsigned char header[4], std::uint32_t limit)
{
    const std::uint32_t length = lengthAt(header);
    // Two bytes is the smallest payload: a kind and a count of zero.
    if (length < 2 || length > limit)
        return std::nullopt;
    return length;
}

std::optional<Message> decodePayload(std::string_view payload)
{
    if (payload.size() < 2)
        return std::nullopt;
    Message message;
    message.kind = payload[0];
    const auto count = static_cast<unsigned char>(payload[1]);
    if (count > kMaxFields)
        return std::nullopt;
    std::size_t at = 2;
    for (unsigned i = 0; i < count; ++i) {
        if (payload.size() - at < 4)
            return std::nullopt;
        const std::uint32_t length = lengthAt(reinterpret_cast<const unsigned char *>(payload.data() + at));
        at += 4;
        // Comparing with what remains, rather than adding length to at, cannot overflow; at never
        // passes the payload's end.
        if (payload.size() - at < length)
            return std::nullopt;
        message.fields.emplace_back(payload.substr(at, length));
        at += length;
    }
    if (at != payload.size())
        return std::nullopt; // trailing bytes: not a message we sent
    return message;
}

static std::optional<Message> expect(std::optional<Message> message,
                                     std::initializer_list<std::pair<char, std::size_t>> shapes)
{
    if (!message)
        return std::nullopt;
    for (const auto &[kind, fieldCount] : shapes)
        if (message->kind == kind && message->fields.size() == fieldCount)
            return message;
    return std::nullopt;
}

std::optional<Message> decodeRequest(std::string_view payload)
{
    return expect(decodePayload(payload),
                  {{kEmpresa, 5}, {kFuncionario, 4}, {kColeta, 1}, {kConfirmacao, 1}, {kMarcacao, 3}, {kAjuste, 1}});
}

std::optional<Message> decodeAnswer(std::string_view payload)
{
    auto message = expect(decodePayload(payload), {{kResultado, 1}, {kDados, 2}});
    // Both shapes have at least one field, so index 0 exists once expect has matched.
    if (message && !decimalField(message->fields[0]))
        return std::nullopt;
    return message;
}

std::optional<std::int64_t> decimalField(std::string_view field)
{
    std::int64_t value = 0;
    const char *first = field.data();
    const char *last = first + field.size();
    // The largest int64 has 19 digits; from_chars rejects 19-digit values above it. A leading
    // minus or zeros pass.
    if (field.empty() || field.size() > 19)
        return std::nullopt;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> codeField(std::string_view field)
{
    // Each code has one spelling: "0" passes, "07" does not. Ten digits fit in int64, so the sum
    // cannot overflow before the INT32_MAX check.
    if (field.empty() || field.size() > 10 || (field.size() > 1 && field[0] == '0'))
        return std::nullopt;
    std::int64_t value = 0;
    for (const char digit : field) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace kronodex::wire
