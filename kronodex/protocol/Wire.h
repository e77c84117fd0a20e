#pragma once

// The messages between libKronodex and a clock (see PROTOCOL.md beside this folder).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kronodex::wire {

// A message is a kind letter and a list of byte fields.
struct Message {
    char kind = 0;
    std::vector<std::string> fields;
};

// Requests, from the library (and the punch command) to the clock.
inline constexpr char kEmpresa = 'E';     // type, identifier, CEI, company name, address
inline constexpr char kFuncionario = 'F'; // operation, PIS, name, badge
inline constexpr char kColeta = 'C';      // kind ("N" or "T")
inline constexpr char kConfirmacao = 'K'; // the last NSR of the collection that was written
inline constexpr char kMarcacao = 'P';    // PIS, "DDMMAAAAHHMM" or empty for now, count
inline constexpr char kAjuste = 'A';      // "DDMMAAAAHHMM": the clock's new time

// Answers, from the clock.
inline constexpr char kResultado = 'R'; // result code, decimal
inline constexpr char kDados = 'D';     // last NSR, AFD bytes

// Bounds on a whole frame's payload: no peer can make the other side hold more.
inline constexpr std::uint32_t kMaxRequestBytes = 64 * 1024;
inline constexpr std::uint32_t kMaxAnswerBytes = 512u * 1024 * 1024;
inline constexpr std::size_t kMaxFields = 8;

// The frame: 4-byte big-endian payload length, then the payload.
std::string encode(const Message &message);

// A data (D) answer's frame up to its AFD bytes, which follow it: for sending
// a collection as it is read, without holding it.
std::string encodeDataHead(std::string_view lastNsr, std::uint32_t afdSize);

// The payload length from a frame's 4-byte header, or nothing when it is over limit.
std::optional<std::uint32_t> payloadLength(const unsigned char header[4], std::uint32_t limit);

// A payload back into a message; nothing when it is malformed.
std::optional<Message> decodePayload(std::string_view payload);

// The decoders of each side: a well-formed message of a kind that side expects,
// with the right number of fields, or nothing.
std::optional<Message> decodeRequest(std::string_view payload);
std::optional<Message> decodeAnswer(std::string_view payload);

// A decimal code or count field; nothing when it is not one.
std::optional<std::int64_t> decimalField(std::string_view field);

// A result code exactly as a clock writes one: decimal digits only, no sign, no
// leading zero, within 32 bits; nothing otherwise.
std::optional<std::int32_t> codeField(std::string_view field);

// The 4-byte big-endian length that heads a frame and each field.
std::uint32_t lengthAt(const unsigned char bytes[4]);

// Answers a punch (P) or adjustment (A) request: the emulator's own codes.
namespace punch {
inline constexpr std::int32_t kRecorded = 0, kUnknownPis = 1, kBadRequest = 2;
}

} // namespace kronodex::wire
