#include "kronodex/protocol/AfdCheck.h"

#include <algorithm>
#include <cstring>

namespace kronodex::afd {

namespace {

constexpr std::size_t kNsrDigits = 9;
constexpr std::size_t kTypePosition = 9; // 0-based: the 10th character
constexpr std::size_t kKeptBytes = 512;  // of a line: more than the longest record and its CR
constexpr std::string_view kTrailerNsr = "999999999";

std::optional<std::uint64_t> nsrOf(std::string_view line)
{
    if (line.size() < kNsrDigits)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : line.substr(0, kNsrDigits)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

// A 671 line of type: its length, and its CRC over the positions before it.
bool sound671(std::string_view line, char type)
{
    if (line.size() != recordLength(Layout::P671, type))
        return false;
    return !carriesCrc(type) || crcText(line.substr(0, line.size() - 4)) == line.substr(line.size() - 4);
}

} // namespace

void FileCheck::feed(std::string_view bytes)
{
    while (!bytes.empty() && !m_broken) {
        const auto *newline = static_cast<const char *>(std::memchr(bytes.data(), '\n', bytes.size()));
        const std::size_t lineBytes = newline ? std::size_t(newline - bytes.data()) : bytes.size();
        const std::string_view piece = bytes.substr(0, lineBytes);
        // A CR anywhere but just before the LF joins or cuts records.
        const bool crInPiece = piece.size() > 1 && std::memchr(piece.data(), '\r', piece.size() - 1);
        if (newline && m_column == 0) { // a whole line in this piece: checked where it lies
            endLine(piece, piece.size(), piece.empty() ? '\0' : piece.back(), crInPiece);
            bytes.remove_prefix(lineBytes + 1);
            continue;
        }
        if (m_line.size() < kKeptBytes)
            m_line.append(piece.substr(0, std::min(piece.size(), kKeptBytes - m_line.size())));
        if (!piece.empty()) {
            m_crInLine = m_crInLine || m_lastByte == '\r' || crInPiece;
            m_lastByte = piece.back();
        }
        m_column += lineBytes;
        if (!newline)
            return;
        endLine(m_line, m_column, m_lastByte, m_crInLine);
        m_line.clear();
        m_column = 0;
        m_crInLine = false;
        m_lastByte = 0;
        bytes.remove_prefix(lineBytes + 1);
    }
}

bool FileCheck::soundRecord(std::string_view line, char type) const
{
    if (layout() == Layout::P1510)
        return type >= '2' && type <= '5';
    return type >= '2' && type <= '6' && sound671(line, type);
}

void FileCheck::endLine(std::string_view kept, std::uint64_t length, char lastByte, bool crInside)
{
    const bool endedByCrLf = length > 0 && lastByte == '\r';
    // The line without its CR, as far as it was kept.
    const std::string_view line = kept.substr(0, length <= kept.size() ? kept.size() - 1 : kept.size());
    const char type = line.size() > kTypePosition ? line[kTypePosition] : '\0';
    if (!endedByCrLf || crInside || m_trailerSeen) {
        m_broken = true; // a bare LF, a CR inside, or anything after the trailer
    } else if (m_lines == 0) {
        const Layout found = layoutOfHeader(length - 1);
        m_broken = type != '1' || (m_layout && *m_layout != found) || (found == Layout::P671 && !sound671(line, '1'));
        m_layout = found;
    } else if (line.substr(0, kNsrDigits) == kTrailerNsr) {
        // The trailer's type is its last character; its 10th is a count's.
        m_trailerSeen = true;
        m_broken = layout() == Layout::P1510 ? line != trailer(m_counts[0], m_counts[1], m_counts[2], m_counts[3])
                                             : line != trailer671(m_counts);
    } else {
        const auto nsr = nsrOf(line);
        if (!nsr || (m_nextNsr && *nsr != *m_nextNsr) || !soundRecord(line, type)) {
            m_broken = true;
        } else {
            m_lastNsr = *nsr;
            m_nextNsr = *nsr + 1;
            ++m_counts[std::size_t(type - '2')];
        }
    }
    ++m_lines;
}

bool FileCheck::wholeFile() const
{
    std::uint64_t records = 0;
    for (const std::uint64_t count : m_counts)
        records += count;
    return !m_broken && m_column == 0 && m_trailerSeen && records > 0;
}

} // namespace kronodex::afd
