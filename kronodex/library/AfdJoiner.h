#pragma once

#include "kronodex/protocol/AtomicFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kronodex {

// Joins the parts of one collection into one AFD file as they stream in: the
// first part's type 1 header (its period from the earliest first date to the
// latest last date of the parts' headers, its generation stamp the last
// part's, and in the 671 layout its CRC made good), every part's records in
// turn, and one type 9 trailer that counts them all. A collection of one part
// is written as it came.
class AfdJoiner {
public:
    explicit AfdJoiner(AtomicFile &output) : m_output(output) {}

    void beginPart();
    bool feed(std::string_view bytes); // false when the file refuses
    // The part held together: its records of types 2 to 7, by type.
    void keepPart(const std::array<std::uint64_t, 6> &records);
    // The part did not: what it wrote is taken back.
    bool dropPart();
    // The trailer and, for more than one part, the header's end. False when
    // the file refuses, or when no part was kept.
    bool finish();

private:
    AtomicFile &m_output;
    std::uint64_t m_partStart = 0;
    bool m_inHeader = true;
    std::string m_header;      // this part's header line, its CR included
    std::string m_firstHeader; // the collection's, as written
    std::string m_lastHeader;
    std::string m_firstDate, m_lastDate; // the period of the parts kept so far
    std::string m_held;                  // the part's last bytes: its trailer, never written
    std::size_t m_trailerLine = 0;
    std::array<std::uint64_t, 6> m_totals{};
    int m_parts = 0;
};

} // namespace kronodex
