#pragma once

#include "kronodex/protocol/AfdLayout.h"
#include "kronodex/protocol/AfdTally.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kronodex::afd {

// Whether an AFD file streaming past holds together, a piece at a time, in
// constant memory: a type 1 header first, then at least one record whose NSRs
// follow one another by one, then the type 9 trailer that counts them, every
// line ended by CR LF and holding no other CR or LF. The header's length says
// the layout: a 1510 file's records are of types 2 to 5; a 671 file's of types
// 2 to 6, each of its type's length, and its header and records of types 2 to
// 5 end with their CRC-16.
class FileCheck {
public:
    // firstNsr: the NSR the first record must have, when it is known (the part
    // after another one); any NSR otherwise. layout: the one the file must
    // have, when it is known.
    explicit FileCheck(std::optional<std::uint64_t> firstNsr = std::nullopt,
                       std::optional<Layout> layout = std::nullopt)
        : m_nextNsr(firstNsr), m_layout(layout)
    {
    }

    void feed(std::string_view bytes);
    bool wholeFile() const;
    std::uint64_t lastNsr() const { return m_lastNsr; } // of the last record, once wholeFile()
    Layout layout() const { return m_layout.value_or(Layout::P1510); }
    const std::array<std::uint64_t, 6> &records() const { return m_counts; } // of types 2 to 7

private:
    // kept: the line without its LF, all of it or its first bytes; length:
    // all of it; crInside: a CR before its last byte.
    void endLine(std::string_view kept, std::uint64_t length, char lastByte, bool crInside);
    bool soundRecord(std::string_view line, char type) const;

    std::string m_line;                      // a line across pieces: its first bytes, its CR included
    std::uint64_t m_column = 0;              // of the next byte within its line
    std::uint64_t m_lines = 0;               // whole lines so far
    std::array<std::uint64_t, 6> m_counts{}; // records of types 2 to 7
    std::optional<std::uint64_t> m_nextNsr;
    std::optional<Layout> m_layout;
    std::uint64_t m_lastNsr = 0;
    bool m_crInLine = false; // a CR that was not the line's last byte
    char m_lastByte = 0;
    bool m_trailerSeen = false;
    bool m_broken = false;
};

} // namespace kronodex::afd
