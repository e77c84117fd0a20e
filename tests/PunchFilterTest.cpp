#include "collector/PunchFilter.h"
#include "shared/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PunchFilterModel.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

struct FilterCase {
    const char *name;
    QByteArray in, out;
};

// Names the case in test listings instead of dumping its bytes.
KRONODEX_NAMED_CASE(FilterCase)

class Filter : public ::testing::TestWithParam<FilterCase> {};

} // namespace

TEST_P(Filter, keepsTheMarkingLines)
{
    TestFolder folder;
    folder.write("batidas.txt", GetParam().in);
    EXPECT_EQ(FiltrarBatidas(folder.path()), GetParam().out.count("\r\n")); // what it kept, counted as it goes
    EXPECT_EQ(folder.read("batidas.txt"), GetParam().out);
    EXPECT_EQ(folder.entries(), QStringList{"batidas.txt"});
    EXPECT_EQ(punchFilterModel(GetParam().in), GetParam().out); // the table and the model agree
}

INSTANTIATE_TEST_SUITE_P(
    Table, Filter,
    ::testing::Values(
        FilterCase{"markingKeptOthersDropped",
                   "0000000011...header\r\n0000000022161220260800\r\n000000003316122026080012012345672\r\n"
                   "000000004516122026\r\n",
                   "000000003316122026080012012345672\r\n"},
        FilterCase{"tenthCharacterOnly", "1234567893 rest\r\n1234567894 rest\r\n3333333330\r\n123456789 3\r\n",
                   "1234567893 rest\r\n"},
        FilterCase{"exactlyTenCharacters", "1234567893\r\n", "1234567893\r\n"},
        FilterCase{"shortLinesDropped", "123456783\r\n3\r\n\r\n\n", ""},
        FilterCase{"lfInputGetsCrLf", "aaaaaaaaa3x\nbbbbbbbbb3y\n", "aaaaaaaaa3x\r\nbbbbbbbbb3y\r\n"},
        FilterCase{"lastLineWithoutEnding", "aaaaaaaaa3x\r\nbbbbbbbbb3y", "aaaaaaaaa3x\r\nbbbbbbbbb3y\r\n"},
        FilterCase{"onlyMarkingOf1510Layout", "0000000013161220260800120123456720",
                   "0000000013161220260800120123456720\r\n"},
        FilterCase{"onlyMarkingOf671Layout", "00000000232026-12-16T08:00:00-0300123456789091A1B2",
                   "00000000232026-12-16T08:00:00-0300123456789091A1B2\r\n"},
        // As long as a marking of the other layout: cut all the same.
        FilterCase{"671LineCutAtTheLengthOf1510",
                   "0000000001" + QByteArray(292, '0') +
                       "\r\n00000000232026-12-16T08:00:00-0300123456789091A1B2\r\n"
                       "00000000332026-12-16T08:01:00-0300",
                   "00000000232026-12-16T08:00:00-0300123456789091A1B2\r\n"},
        // Lines of other lengths before it (CR CR LF, of a text-mode stream): whole all the same.
        FilterCase{"wholeAfterOthersOfAnotherLength",
                   "0000000001" + QByteArray(222, '0') +
                       "\r\n0000000023161220260800120123456720\r\r\n0000000033161220260801120123456720",
                   "0000000023161220260800120123456720\r\r\n0000000033161220260801120123456720\r\n"},
        FilterCase{"lastLineCutOffIsNoMarking", "000000001316122026080012012345672\r\n0000000023161220260",
                   "000000001316122026080012012345672\r\n"},
        FilterCase{"lineLongerThanAnyRecordIsNoMarking",
                   "aaaaaaaaa3" + QByteArray(64 << 10, 'x') + "\r\nbbbbbbbbb3\r\n", "bbbbbbbbb3\r\n"},
        // Its CR in one read and its LF in the next.
        FilterCase{"longestMarkingAcrossReads",
                   QByteArray((1 << 20) - (64 << 10) - 1, '\n') + "aaaaaaaaa3" + QByteArray((64 << 10) - 10, 'x') +
                       "\r\n",
                   "aaaaaaaaa3" + QByteArray((64 << 10) - 10, 'x') + "\r\n"},
        FilterCase{"crInsideALineIsKept", "aaaaaaaaa3\rx\r\n", "aaaaaaaaa3\rx\r\n"},
        FilterCase{"crAsTenthCharacter", "aaaaaaaaa\r3\r\n", ""},
        FilterCase{"windows1252AndNulKept",
                   QByteArray("\xe7\xe3\x80\0\x01\xff\x81\x90\x9d"
                              "3\xe9\0z\r\n",
                              15),
                   QByteArray("\xe7\xe3\x80\0\x01\xff\x81\x90\x9d"
                              "3\xe9\0z\r\n",
                              15)},
        FilterCase{"nothingKeptGivesAnEmptyFile", "0000000011\r\n9999999990\r\n", ""},
        FilterCase{"emptyFileStaysEmpty", "", ""}),
    CaseName());

TEST(FilterFile, missingFileLeavesTheFolderUnchanged)
{
    TestFolder folder;
    folder.write("outro.txt", "x");
    FiltrarBatidas(folder.path());
    EXPECT_EQ(folder.entries(), QStringList{"outro.txt"});
}

TEST(FilterFile, twiceIsTheSameAsOnce)
{
    TestFolder folder;
    folder.write("batidas.txt", "aaaaaaaaa3x\nb\naaaaaaaaa4\naaaaaaaaa3y");
    FiltrarBatidas(folder.path());
    const QByteArray once = folder.read("batidas.txt");
    FiltrarBatidas(folder.path());
    EXPECT_EQ(folder.read("batidas.txt"), once);
}

TEST(FilterFile, largeRandomFilesMatchThePlainModel)
{
    // Lines of every length, some far longer than the filter's read size, so that
    // line starts, tenth characters and CR LF pairs fall across its reads.
    for (const quint32 seed : {1u, 2u, 3u}) {
        QRandomGenerator random(seed);
        QByteArray in;
        while (in.size() < 14 * 1024 * 1024) {
            const int kind = random.bounded(100);
            const qsizetype length = kind == 0   ? random.bounded(9 << 20)
                                     : kind < 10 ? random.bounded(12)
                                                 : random.bounded(80);
            QByteArray line(length, 'x');
            for (char &c : line)
                c = "0123456789\r3 \xe7"[random.bounded(14)];
            if (length >= 10 && random.bounded(2))
                line[9] = '3';
            in += line + (random.bounded(3) ? "\r\n" : "\n");
        }
        if (seed == 2)
            in.chop(2); // no ending on the last line
        TestFolder folder;
        folder.write("batidas.txt", in);
        FiltrarBatidas(folder.path());
        EXPECT_TRUE(folder.read("batidas.txt") == punchFilterModel(in)) << "seed " << seed;
    }
}

// Lines about as long as the longest marking, ending at every place around the
// reader's 1 MiB reads: their CR, their LF or both just before, on or after a
// read's end; CR LF, LF only, a lone CR, no ending at all; after a marking of
// another length, so that the rule for an unended line has a length to match.
TEST(FilterFileSlow, longLinesAtEveryAlignmentToTheReadsMatchThePlainModel)
{
    constexpr qsizetype kRead = 1 << 20, kLongest = 64 << 10;
    for (const qsizetype boundary : {kRead, 2 * kRead})
        for (qsizetype length = kLongest - 2; length <= kLongest + 2; ++length)
            for (const bool sameLengthBefore : {false, true})
                for (const QByteArray ending : {"\r\n", "\n", "\r", "", "\r\r\n"})
                    for (const bool last : {false, true})
                        for (qsizetype shift = -2; shift <= 2; ++shift) {
                            QByteArray line(length, 'x');
                            line.replace(0, 10, "0000000023");
                            // The one before it: a 1510 marking, or a marking of the same length.
                            QByteArray in = sameLengthBefore ? "0000000013" + QByteArray(length - 10, 'w') + "\r\n"
                                                             : "000000001316122026080012012345672\r\n";
                            // The line's last character lands at boundary + shift - 1.
                            const qsizetype start = boundary + shift - length;
                            while (in.size() < start - 1024)
                                in += QByteArray(1023, 'p') + '\n';
                            in += QByteArray(start - in.size() - 1, 'p') + '\n';
                            in += line + ending;
                            if (!last)
                                in += "000000003316122026080112012345672\r\n";
                            TestFolder folder;
                            folder.write("batidas.txt", in);
                            FiltrarBatidas(folder.path());
                            EXPECT_TRUE(folder.read("batidas.txt") == punchFilterModel(in))
                                << "boundary " << boundary << " length " << length << " same " << sameLengthBefore
                                << " ending " << ending.size() << " last " << last << " shift " << shift;
                        }
}

TEST(FilterFile, failingPartWayKeepsTheOriginalAndRemovesTheWorkFile)
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    TestFolder folder;
    QByteArray in;
    for (int i = 0; i < 200000; ++i)
        in += "000000000316122026080012012345672\r\n";
    folder.write("batidas.txt", in);

    {
        FileSizeLimit fullDisk(1 << 20);
        EXPECT_THROW(FiltrarBatidas(folder.path()), IoError);
    }

    EXPECT_TRUE(folder.read("batidas.txt") == in);
    EXPECT_EQ(folder.entries(), QStringList{"batidas.txt"});
}

TEST(FilterFile, workFileThatCannotBeCreatedIsAnIoError)
{
    TestFolder folder;
    folder.write("batidas.txt", "aaaaaaaaa3\r\nb\r\n");
    ASSERT_TRUE(QDir(folder.path()).mkpath("batidas.tmp/x"));
    try {
        FiltrarBatidas(folder.path());
        FAIL();
    } catch (const IoError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("batidas.tmp"))) << error.message().toStdString();
    }
    EXPECT_EQ(folder.read("batidas.txt"), "aaaaaaaaa3\r\nb\r\n");
}

TEST(FilterFile, aFolderNamedBatidasIsNoFileToFilter)
{
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("batidas.txt"));
    FiltrarBatidas(folder.path());
    EXPECT_EQ(folder.entries(), QStringList{"batidas.txt"});
}

// Whatever stands under the work file's name is removed, never written through.
TEST(FilterFile, aLinkPlantedAsTheWorkFileIsNotFollowed)
{
    TestFolder folder, outside;
    outside.write("alvo.txt", "intocado");
    folder.write("batidas.txt", "aaaaaaaaa3\r\nb\r\n");
    ASSERT_TRUE(QFile::link(outside.file("alvo.txt"), folder.file("batidas.tmp")));
    FiltrarBatidas(folder.path());
    EXPECT_EQ(outside.read("alvo.txt"), "intocado");
    EXPECT_EQ(folder.read("batidas.txt"), "aaaaaaaaa3\r\n");
    EXPECT_EQ(folder.entries(), QStringList{"batidas.txt"});
}
