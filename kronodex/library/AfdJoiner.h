#pragma once

#include "kronodex/protocol/AtomicFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kronodex {

// Joins the parts of one collection into one AFD file as they stream in: the
// first part's type 1 header (its last date and generation stamp those of the
// last part's header), every part's records in turn, and one type 9 trailer
// that counts them all. A collection of one part is written as it came.
class AfdJoiner {
public:
    explicit AfdJoiner(AtomicFile &output) : m_output(output) {}

    void beginPart();
    bool feed(std::string_view bytes); // false when the file refuses
    // The part held together: its records of types 2 to 5, by type.
    void keepPart(const std::array<std::uint64_t, 4> &records);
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
    std::string m_held; // the part's last bytes: its trailer, never written
    std::array<std::uint64_t, 4> m_totals{};
    int m_parts = 0;
};

} // namespace kronodex
