#pragma once

#include "kronodex/protocol/AfdTally.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kronodex::afd {

// Whether an AFD file streaming past holds together, a piece at a time, in
// constant memory: a type 1 header first, then at least one record of types 2
// to 5 whose NSRs follow one another by one, then the type 9 trailer that
// counts them, every line ended by CR LF and holding no other CR or LF.
class FileCheck {
public:
    // firstNsr: the NSR the first record must have, when it is known (the part
    // after another one); any NSR otherwise.
    explicit FileCheck(std::optional<std::uint64_t> firstNsr = std::nullopt) : m_nextNsr(firstNsr) {}

    void feed(std::string_view bytes);
    bool wholeFile() const;
    std::uint64_t lastNsr() const { return m_lastNsr; }                      // of the last record, once wholeFile()
    const std::array<std::uint64_t, 4> &records() const { return m_counts; } // of types 2 to 5

private:
    void endLine();

    std::string m_head;                      // the line's first characters: its NSR and type
    std::uint64_t m_column = 0;              // of the next byte within its line
    std::uint64_t m_lines = 0;               // whole lines so far
    std::array<std::uint64_t, 4> m_counts{}; // records of types 2 to 5
    std::optional<std::uint64_t> m_nextNsr;
    std::uint64_t m_lastNsr = 0;
    std::string m_trailer;   // the last line when it may be the trailer
    bool m_crInLine = false; // a CR that was not the line's last byte
    char m_lastByte = 0;
    bool m_trailerSeen = false;
    bool m_broken = false;
};

} // namespace kronodex::afd
