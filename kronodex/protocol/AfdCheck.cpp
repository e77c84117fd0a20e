#include "kronodex/protocol/AfdCheck.h"

#include <algorithm>
#include <cstring>

namespace kronodex::afd {

namespace {

constexpr std::size_t kNsrDigits = 9;
constexpr std::size_t kTypePosition = 9; // 0-based: the 10th character
constexpr std::size_t kHead = kTypePosition + 1;
constexpr std::string_view kTrailerNsr = "999999999";

std::optional<std::uint64_t> nsrOf(std::string_view head)
{
    std::uint64_t value = 0;
    for (const char c : head.substr(0, kNsrDigits)) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
    }
    return value;
}

} // namespace

void FileCheck::feed(std::string_view bytes)
{
    while (!bytes.empty() && !m_broken) {
        const auto *newline = static_cast<const char *>(std::memchr(bytes.data(), '\n', bytes.size()));
        const std::size_t lineBytes = newline ? std::size_t(newline - bytes.data()) : bytes.size();
        const std::string_view piece = bytes.substr(0, lineBytes);
        if (m_head.size() < kHead)
            m_head.append(piece.substr(0, std::min(piece.size(), kHead - m_head.size())));
        if (m_trailer.size() <= kTrailerSize)
            m_trailer.append(piece.substr(0, std::min(piece.size(), kTrailerSize + 1 - m_trailer.size())));
        if (!piece.empty()) {
            // A CR anywhere but just before the LF joins or cuts records.
            m_crInLine = m_crInLine || (m_lastByte == '\r') ||
                         std::find(piece.begin(), piece.end() - 1, '\r') != piece.end() - 1;
            m_lastByte = piece.back();
        }
        m_column += lineBytes;
        if (!newline)
            return;
        endLine();
        bytes.remove_prefix(lineBytes + 1);
    }
}

void FileCheck::endLine()
{
    const bool endedByCrLf = m_column > 0 && m_lastByte == '\r';
    const char type = m_head.size() > kTypePosition ? m_head[kTypePosition] : '\0';
    if (!endedByCrLf || m_crInLine || m_trailerSeen) {
        m_broken = true; // a bare LF, a CR inside, or anything after the trailer
    } else if (m_lines == 0) {
        m_broken = type != '1';
    } else if (std::string_view(m_head).substr(0, kNsrDigits) == kTrailerNsr) {
        // The trailer's type is its last character; its 10th is a count's.
        m_trailerSeen = true;
        m_broken = m_column != kTrailerSize + 1 || std::string_view(m_trailer).substr(0, kTrailerSize) !=
                                                       trailer(m_counts[0], m_counts[1], m_counts[2], m_counts[3]);
    } else if (type >= '2' && type <= '5') {
        const auto nsr = nsrOf(m_head);
        if (!nsr || (m_nextNsr && *nsr != *m_nextNsr)) {
            m_broken = true;
        } else {
            m_lastNsr = *nsr;
            m_nextNsr = *nsr + 1;
            ++m_counts[std::size_t(type - '2')];
        }
    } else {
        m_broken = true;
    }
    ++m_lines;
    m_head.clear();
    m_trailer.clear();
    m_column = 0;
    m_crInLine = false;
    m_lastByte = 0;
}

bool FileCheck::wholeFile() const
{
    return !m_broken && m_column == 0 && m_trailerSeen && m_counts[0] + m_counts[1] + m_counts[2] + m_counts[3] > 0;
}

} // namespace kronodex::afd
