#include "collector/MarkingMerge.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct LastCase {
    const char *name;
    QByteArray file;
    std::optional<qint64> nsr;
};

KRONODEX_NAMED_CASE(LastCase)

class LastMarking : public ::testing::TestWithParam<LastCase> {};

QByteArray marking(int nsr) { return QByteArray::number(nsr).rightJustified(9, '0') + "3161220260800120123456720\r\n"; }

// An employee record: what a clock may hold after its last marking.
QByteArray employee(int nsr)
{
    return QByteArray::number(nsr).rightJustified(9, '0') + "5" + QByteArray(77, 'x') + "\r\n";
}

QByteArray employees(int from, int count)
{
    QByteArray lines;
    for (int nsr = from; nsr < from + count; ++nsr)
        lines += employee(nsr);
    return lines;
}

const QByteArray kHeader = "0000000001" + QByteArray(222, '0') + "\r\n";
const QByteArray kTrailer = "999999999" + QByteArray(36, '0') + "9\r\n";

} // namespace

// Read back from the end, as far as the last whole marking line.
TEST_P(LastMarking, isTheLastWholeMarkingLine)
{
    TestFolder folder;
    folder.write("lista", GetParam().file);
    EXPECT_EQ(lastMarkingNsr(folder.file("lista")), GetParam().nsr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LastMarking,
    ::testing::Values(LastCase{"empty", "", std::nullopt}, LastCase{"markingsOnly", marking(2) + marking(3), 3},
                      LastCase{"onlyLineOfTheFile", marking(7), 7},
                      LastCase{"noMarking", kHeader + employees(2, 3) + kTrailer, std::nullopt},
                      // Sent after the markings, the employees fill many of the pieces read.
                      LastCase{"otherRecordsAfterIt", kHeader + marking(2) + employees(3, 3000) + kTrailer, 2},
                      LastCase{"lastLineNotWhole", marking(2) + marking(3).left(20), 2},
                      LastCase{"lastLineWithoutItsEnd", marking(2) + marking(3).chopped(2), 2},
                      LastCase{"lfLines", "000000002316122026080012012345672\n000000003316122026080012012345672\n", 3},
                      LastCase{"longerThanAnyMarking",
                               marking(2) + "0000000033" + QByteArray(200 << 10, 'x') + "\r\n" + kTrailer, 2},
                      LastCase{"unendedLongLine", marking(2) + "0000000033" + QByteArray(200 << 10, 'x'), 2}),
    CaseName());
