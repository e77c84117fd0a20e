#include "kronodex/library/AfdJoiner.h"

#include "kronodex/protocol/AfdLayout.h"
#include "kronodex/protocol/AfdTally.h"

#include <algorithm>

namespace kronodex {

namespace {

// Where each layout's header holds its period and its generation stamp
// (0-based offsets, lengths), and how long its trailer line is.
struct HeaderFields {
    std::size_t size, firstDate, lastDate, dateLength, generationEnd;
};
constexpr HeaderFields k1510{afd::kHeaderSize1510, 204, 212, 8, 232};
constexpr HeaderFields k671{afd::kHeaderSize671, 206, 216, 10, 250};
constexpr std::size_t kLongestHeader = 1024; // a longer first line is no header (the part is refused)

// A date of either layout as AAAAMMDD, to compare ("DDMMAAAA" or "AAAA-MM-dd").
std::string sortable(std::string_view date)
{
    if (date.size() == 8)
        return std::string(date.substr(4, 4)) + std::string(date.substr(2, 2)) + std::string(date.substr(0, 2));
    return std::string(date.substr(0, 4)) + std::string(date.substr(5, 2)) + std::string(date.substr(8, 2));
}

const HeaderFields *fieldsOf(std::string_view header) // with its CR LF
{
    if (header.size() == k1510.size + 2)
        return &k1510;
    if (header.size() == k671.size + 2)
        return &k671;
    return nullptr;
}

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
        if (!m_inHeader) // the part's trailer line, by the layout its header says
            m_trailerLine = afd::recordLength(afd::layoutOfHeader(m_header.size() - 2), '9') + 2;
    }
    // Everything but the last bytes, which may be the part's trailer.
    m_held.append(bytes);
    if (m_held.size() > m_trailerLine) {
        const std::size_t out = m_held.size() - m_trailerLine;
        if (!m_output.write(std::string_view(m_held).substr(0, out)))
            return false;
        m_held.erase(0, out);
    }
    return true;
}

void AfdJoiner::keepPart(const std::array<std::uint64_t, 6> &records)
{
    if (m_parts == 0)
        m_firstHeader = m_header;
    m_lastHeader = m_header;
    if (const HeaderFields *fields = fieldsOf(m_header); fields && m_header.size() == m_firstHeader.size()) {
        const std::string first = m_header.substr(fields->firstDate, fields->dateLength);
        const std::string last = m_header.substr(fields->lastDate, fields->dateLength);
        if (m_firstDate.empty() || sortable(first) < sortable(m_firstDate))
            m_firstDate = first;
        if (m_lastDate.empty() || sortable(last) > sortable(m_lastDate))
            m_lastDate = last;
    }
    for (std::size_t type = 0; type < records.size(); ++type)
        m_totals[type] += records[type];
    ++m_parts;
}

bool AfdJoiner::dropPart() { return m_output.truncate(m_partStart); }

bool AfdJoiner::finish()
{
    if (m_parts == 0)
        return false;
    const HeaderFields *fields = fieldsOf(m_firstHeader);
    const std::string trailer = fields == &k671 ? afd::trailer671(m_totals)
                                                : afd::trailer(m_totals[0], m_totals[1], m_totals[2], m_totals[3]);
    if (!m_output.write(trailer + "\r\n"))
        return false;
    // Headers of the layout's size: the file's period covers every part's.
    if (m_parts == 1 || !fields || m_lastHeader.size() != m_firstHeader.size())
        return true;
    std::string header = m_firstHeader.substr(0, fields->size);
    header.replace(fields->firstDate, fields->dateLength, m_firstDate);
    header.replace(fields->lastDate, fields->dateLength, m_lastDate);
    const std::size_t generation = fields->lastDate + fields->dateLength;
    header.replace(generation, fields->generationEnd - generation,
                   m_lastHeader.substr(generation, fields->generationEnd - generation));
    if (fields == &k671)
        header.replace(header.size() - 4, 4, afd::crcText(std::string_view(header).substr(0, header.size() - 4)));
    return m_output.overwrite(fields->firstDate, std::string_view(header).substr(fields->firstDate));
}

} // namespace kronodex
