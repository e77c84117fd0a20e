// The library's check of a part, whatever pieces the part arrives in: a line
// may be cut anywhere between two reads from the clock.

#include "kronodex/protocol/AfdCheck.h"
#include "tests/support/AfdParts.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

using namespace kronodex;
using namespace afdparts;

namespace {

std::string replaced(std::string text, const std::string &what, const std::string &with)
{
    // Only the first match changes. If there is none, find gives npos and replace throws, so a row
    // cannot quietly test unaltered text.
    text.replace(text.find(what), what.size(), with);
    return text;
}

// The defaulted comparison takes in all three fields, so a cut that shifts only a count still
// fails the test.
struct Verdict {
    bool whole;
    std::uint64_t lastNsr;
    std::uint64_t markings;
    bool operator==(const Verdict &) const = default;
};

// Needs cut <= secondCut <= afd.size(): a smaller secondCut would wrap the middle length, and
// substr throws past the end. Equal cuts feed an empty piece.
Verdict checked(const std::string &afd, std::size_t cut, std::size_t secondCut)
{
    afd::FileCheck check;
    check.feed(std::string_view(afd).substr(0, cut));
    check.feed(std::string_view(afd).substr(cut, secondCut - cut));
    check.feed(std::string_view(afd).substr(secondCut));
    // The last NSR is asked for only when the file is whole; otherwise 0 stands in, while the
    // record count is compared either way.
    return {check.wholeFile(), check.wholeFile() ? check.lastNsr() : 0, check.records()[1]};
}

struct Afd {
    const char *name;
    std::string bytes;
    bool whole;
};
KRONODEX_NAMED_CASE(Afd)

class PartCheck : public ::testing::TestWithParam<Afd> {};

// Cut at any two places, as in one piece: the same verdict, the expected one.
TEST_P(PartCheck, cutAnywhereTheVerdictIsTheSame)
{
    const std::string &afd = GetParam().bytes;
    // With both cuts at the end, the first feed carries everything and the other two are empty.
    const Verdict inOnePiece = checked(afd, afd.size(), afd.size());
    EXPECT_EQ(inOnePiece.whole, GetParam().whole);
    // The middle piece has 0, 1, 2 or 37 bytes, or runs to the end; min keeps it inside the text.
    // For 100 bytes and cut 99, second becomes 99, 100, 100, 100, 100.
    for (std::size_t cut = 0; cut <= afd.size(); ++cut)
        for (std::size_t second : {cut, cut + 1, cut + 2, cut + 37, afd.size()})
            ASSERT_EQ(checked(afd, cut, std::min(second, afd.size())), inOnePiece)
                << "cut at " << cut << " and " << second;
}

// In aHeaderLongerThanAnyLineKept the 600 zeros land before the first line end, so only the header
// grows.
INSTANTIATE_TEST_SUITE_P(
    Table, PartCheck,
    ::testing::Values(
        Afd{"whole1510", part(7, 9), true}, Afd{"whole671", part671(7, 9), true},
        Afd{"badCrc671", header671() + marking671(7) + marking671(8, true) + marking671(9) + trailer671(3), false},
        Afd{"bareCrInsideALine", replaced(part(1, 3), marking(2), marking(2, "\r")), false},
        Afd{"crBeforeItsCrLf", replaced(part(1, 3), marking(2), marking(2, "\r\r\n")), false},
        Afd{"lfAlone", replaced(part(1, 3), marking(2), marking(2, "\n")), false},
        Afd{"aGap", replaced(part(1, 3), marking(2), ""), false},
        Afd{"anEmptyLine", replaced(part(1, 3), marking(2), marking(2) + "\r\n"), false},
        Afd{"aHeaderLongerThanAnyLineKept", replaced(part671(1, 3), "\r\n", std::string(600, '0') + "\r\n"), false},
        Afd{"aTrailerLongerThanAnyLineKept",
            replaced(part(1, 3), trailer(3), trailer(3).substr(0, 46) + std::string(600, '9') + "\r\n"), false},
        Afd{"noTrailer", replaced(part(1, 3), trailer(3), ""), false},
        Afd{"aLineAfterTheTrailer", part(1, 3) + marking(4), false},
        Afd{"theLastLineUnended", part(1, 3).substr(0, part(1, 3).size() - 2), false}),
    CaseName());

} // namespace
