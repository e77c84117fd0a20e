#include "kronodex/library/AfdJoiner.h"

#include "kronodex/protocol/AfdTally.h"

#include <algorithm>

namespace kronodex {

namespace {

constexpr std::size_t kTrailerLine = afd::kTrailerSize + 2; // and its CR LF
// The header's positions 213 to 232 (1-based): the last record's date, then
// the file's generation date and time.
constexpr std::size_t kHeaderEnd = 212;
constexpr std::size_t kHeaderSize = 232;
constexpr std::size_t kLongestHeader = 1024; // a longer first line is no header (the part is refused)

} // namespace

void AfdJoiner::beginPart()
{
    m_partStart = m_output.size();
    m_inHeader = true;
    m_header.clear();
    m_held.clear();
}

bool AfdJoiner::feed(std::string_view bytes)
{
    if (m_inHeader) {
        const std::size_t newline = bytes.find('\n');
        const std::string_view line = bytes.substr(0, newline == std::string_view::npos ? bytes.size() : newline + 1);
        if (m_header.size() < kLongestHeader)
            m_header.append(line.substr(0, kLongestHeader - m_header.size()));
        // The first part's header opens the file; the others' are only read.
        if (m_parts == 0 && !m_output.write(line))
            return false;
        bytes.remove_prefix(line.size());
        m_inHeader = newline == std::string_view::npos;
    }
    // Everything but the last bytes, which may be the part's trailer.
    m_held.append(bytes);
    if (m_held.size() > kTrailerLine) {
        const std::size_t out = m_held.size() - kTrailerLine;
        if (!m_output.write(std::string_view(m_held).substr(0, out)))
            return false;
        m_held.erase(0, out);
    }
    return true;
}

void AfdJoiner::keepPart(const std::array<std::uint64_t, 4> &records)
{
    if (m_parts == 0)
        m_firstHeader = m_header;
    m_lastHeader = m_header;
    for (std::size_t type = 0; type < records.size(); ++type)
        m_totals[type] += records[type];
    ++m_parts;
}

bool AfdJoiner::dropPart() { return m_output.truncate(m_partStart); }

bool AfdJoiner::finish()
{
    if (m_parts == 0)
        return false;
    if (!m_output.write(afd::trailer(m_totals[0], m_totals[1], m_totals[2], m_totals[3]) + "\r\n"))
        return false;
    // Headers of the layout's size: the file's dates run to the last record.
    if (m_parts > 1 && m_firstHeader.size() == m_lastHeader.size() && m_firstHeader.size() >= kHeaderSize + 1)
        return m_output.overwrite(kHeaderEnd,
                                  std::string_view(m_lastHeader).substr(kHeaderEnd, kHeaderSize - kHeaderEnd));
    return true;
}

} // namespace kronodex
