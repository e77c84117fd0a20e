#pragma once

// The two AFD layouts a clock may keep its records in: Portaria 1510's and
// Portaria 671's for a REP-C. Both are CR LF lines that start with the NSR
// (positions 1 to 9) and the record type (position 10); 671's lines are
// longer, date their records with the clock's zone, identify employees by CPF
// and end records of types 1 to 5 with a CRC-16.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kronodex::afd {

enum class Layout { P1510, P671 };

inline constexpr std::size_t kHeaderSize1510 = 232, kHeaderSize671 = 302;
inline constexpr std::size_t kTrailerSize671 = 64;

// The length of a record of type in layout, trailer ('9') included; 0 for a
// type the layout does not write.
std::size_t recordLength(Layout layout, char type);

// The layout whose header is a line of size characters (its CR LF apart).
inline Layout layoutOfHeader(std::size_t size) { return size == kHeaderSize671 ? Layout::P671 : Layout::P1510; }

// CRC-16/MODBUS of bytes, and as the 4 uppercase hexadecimal characters that
// end a 671 record of types 1 to 5.
std::uint16_t crc16(std::string_view bytes);
std::string crcText(std::string_view bytes);
inline bool carriesCrc(char type) { return type >= '1' && type <= '5'; }

// The 671 trailer: "999999999", the counts of types 2 to 7 in 9 digits each, "9".
std::string trailer671(const std::array<std::uint64_t, 6> &counts);

// Text a 671 record may hold: ISO 8859-1 without control characters (so none
// of Windows-1252's 0x80 to 0x9F).
bool printableLatin1(std::string_view text);

} // namespace kronodex::afd
