#pragma once

// What both ends of a collection know of an AFD file (Portaria 1510) as it
// streams past: every record is a CR LF line whose 10th character is its type,
// and the type 9 trailer that ends the file counts the records of types 2, 3,
// 4 and 5 before it. The clock writes the trailer from its count; the library
// believes a file only when it holds together (AfdCheck.h).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kronodex::afd {

// value in decimal, filled with zeros to width (never cut): the AFD's numbers.
std::string number(std::uint64_t value, std::size_t width);

// "999999999", the four counts in 9 digits each, "9" (no line ending).
std::string trailer(std::uint64_t type2, std::uint64_t type3, std::uint64_t type4, std::uint64_t type5);
inline constexpr std::size_t kTrailerSize = 46;

// Counts the records of an AFD stream by type, a piece at a time, whatever
// the pieces' sizes, in constant memory.
class RecordTally {
public:
    void feed(std::string_view bytes);
    std::uint64_t count(char type) const { return m_counts[static_cast<unsigned char>(type)]; }

private:
    std::array<std::uint64_t, 256> m_counts{};
    std::uint64_t m_column = 0; // of the next byte within its line
};

} // namespace kronodex::afd
