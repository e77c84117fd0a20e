/*
 * Formats the zero-filled numbers and the 1510 trailer, and tallies the lines of a stream by their
 * 10th byte, carrying only the column from one piece to the next.
 */
#include "kronodex/protocol/AfdTally.h"

#include <cstring>

namespace kronodex::afd {

namespace {

constexpr std::size_t kTypePosition = 9; // 0-based: the 10th character

} // namespace

std::string number(std::uint64_t value, std::size_t width)
{
    const std::string digits = std::to_string(value);
    return digits.size() >= width ? digits : std::string(width - digits.size(), '0') + digits;
}

std::string trailer(std::uint64_t type2, std::uint64_t type3, std::uint64_t type4, std::uint64_t type5)
{
    return "999999999" + number(type2, 9) + number(type3, 9) + number(type4, 9) + number(type5, 9) + "9";
}

void RecordTally::feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto *newline = static_cast<const char *>(std::memchr(bytes.data(), '\n', bytes.size()));
        const std::size_t lineBytes = newline ? std::size_t(newline - bytes.data()) : bytes.size();
        // With 7 bytes of the line already seen, the type lies at bytes[2]. Testing m_column first
        // keeps the unsigned subtraction from wrapping, and pieces that start past the type count
        // nothing.
        if (m_column <= kTypePosition && kTypePosition - m_column < lineBytes)
            ++m_counts[static_cast<unsigned char>(bytes[kTypePosition - m_column])];
        if (!newline) {
            m_column += lineBytes;
            return;
        }
        m_column = 0;
        bytes.remove_prefix(lineBytes + 1);
    }
}

} // namespace kronodex::afd
