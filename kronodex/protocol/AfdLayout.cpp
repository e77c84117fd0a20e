/*
 * Gives the fixed shape of AFD lines: record lengths by layout and type, the CRC-16 and its text
 * form, the 671 trailer, and the characters 671 text may hold. The functions keep no state, so
 * they can be called in any order.
 */
#include "kronodex/protocol/AfdLayout.h"

#include "kronodex/protocol/AfdTally.h"

#include <algorithm>

namespace kronodex::afd {

// Lengths leave out the CR LF. The 0 for an unknown type equals no real line's length.
std::size_t recordLength(Layout layout, char type)
{
    if (layout == Layout::P1510) {
        switch (type) {
        case '1': return kHeaderSize1510;
        case '2': return 299;
        case '3':
        case '4': return 34;
        case '5': return 87;
        case '9': return kTrailerSize;
        default: return 0;
        }
    }
    switch (type) {
    case '1': return kHeaderSize671;
    case '2': return 331;
    case '3': return 50;
    case '4': return 73;
    case '5': return 118;
    case '6': return 36;
    case '9': return kTrailerSize671;
    default: return 0;
    }
}

std::uint16_t crc16(std::string_view bytes)
{
    // Bits enter lowest first, so the polynomial 0x8005 appears mirrored as 0xa001 and the
    // register shifts right. Empty input gives 0xffff.
    std::uint16_t crc = 0xffff;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xa001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::string crcText(std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    const std::uint16_t crc = crc16(bytes);
    return {hex[crc >> 12], hex[(crc >> 8) & 15], hex[(crc >> 4) & 15], hex[crc & 15]};
}

std::string trailer671(const std::array<std::uint64_t, 6> &counts)
{
    std::string line = "999999999";
    // 9 + 6 * 9 + 1 makes 64 characters, kTrailerSize671, while no count passes 999999999.
    for (const std::uint64_t count : counts)
        line += number(count, 9);
    return line + "9";
}

bool printableLatin1(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte != 0x7f && (byte < 0x80 || byte > 0x9f);
    });
}

} // namespace kronodex::afd
