// The lines a run hands over from what the library wrote: its marking lines,
// read as the hand-over reads them, through the calls a collection run makes.

#include "collector/MarkingHandover.h"
#include "collector/MarkingLine.h"
#include "collector/MarkingMerge.h"
#include "shared/Errors.h"
#include "shared/TextFile.h"
#include "tests/support/CaseName.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MarkingMergeModel.h"
#include "tests/support/PunchFilterModel.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

namespace {

// One run of clock 7 whose library wrote in (nothing when none), as
// CollectionRun drives the hand-over, to its last step. How many marking
// lines it handed over.
qint64 handOver(const TestFolder &folder, const std::optional<QByteArray> &in)
{
    MarkingHandover::setAsideLeftovers(folder.path());
    MarkingHandover handover(folder.path(), "007");
    handover.begin();
    if (in)
        folder.write("batidas.txt", *in);
    handover.setAsideWhatTheLibraryWrote();
    const qint64 written = handover.handOver().written;
    handover.removeSetAside();
    EXPECT_TRUE(handover.removeRecord());
    return written;
}

// What the folder holds besides the list of what the host has had.
QStringList entriesBesideTheList(const TestFolder &folder)
{
    QStringList entries = folder.entries();
    entries.removeAll(QStringLiteral("batidas007.entregues.novo"));
    return entries;
}

struct FilterCase {
    const char *name;
    QByteArray in, out;
};

// Names the case in test listings instead of dumping its bytes.
KRONODEX_NAMED_CASE(FilterCase)

class HandedOverLines : public ::testing::TestWithParam<FilterCase> {};

} // namespace

TEST_P(HandedOverLines, areTheMarkingLines)
{
    TestFolder folder;
    EXPECT_EQ(handOver(folder, GetParam().in), GetParam().out.count("\r\n")); // what it kept, counted as it goes
    EXPECT_EQ(folder.read("batidas.txt"), GetParam().out);
    EXPECT_EQ(entriesBesideTheList(folder), QStringList{"batidas.txt"});
    // The table and the models agree.
    EXPECT_EQ(punchFilterModel(GetParam().in), GetParam().out);
    EXPECT_EQ(mergemodel::merge({GetParam().in}, {}).out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandedOverLines,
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
        // Unended, and read on past the longest marking: what comes after is no line of its own.
        FilterCase{"unendedLineLongerThanAnyRecordIsNoMarkingWhateverItsEnd",
                   QByteArray((1 << 20) - (64 << 10) - 100, '\n') + QByteArray((64 << 10) + 100, 'x') +
                       "0000000023161220260800120123456720",
                   ""},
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

// No batidas.txt from the library, or one without a marking: the host finds
// an empty one, never none (which it may take for a run that never ended)
// nor the one it had.
TEST(HandedOverFile, noMarkingFromTheLibraryGivesAnEmptyFileNotNone)
{
    for (const std::optional<QByteArray> &in :
         {std::optional<QByteArray>(), std::optional<QByteArray>(""), std::optional<QByteArray>("0000000011\r\n")}) {
        TestFolder folder;
        folder.write("outro.txt", "x");
        folder.write("batidas.txt", "000000002316122026080012012345672\r\n"); // the host's from an earlier run
        EXPECT_EQ(handOver(folder, in), 0);
        EXPECT_TRUE(folder.exists("batidas.txt"));
        EXPECT_EQ(folder.read("batidas.txt"), "");
        EXPECT_EQ(folder.entries(), (QStringList{"batidas.txt", "outro.txt"}));
    }
}

// The same file from the clock again (its confirmation lost): its markings
// come once; a line without an NSR says nothing of what it repeats and comes
// again.
TEST(HandedOverFile, theSameFileTwiceIsHandedOverOnce)
{
    TestFolder folder;
    const QByteArray in = "0000000023161220260800120123456720\naaaaaaaaa3x\nb\n0000000033161220260801120123456720";
    handOver(folder, in);
    EXPECT_EQ(folder.read("batidas.txt"),
              "0000000023161220260800120123456720\r\naaaaaaaaa3x\r\n0000000033161220260801120123456720\r\n");
    handOver(folder, in);
    EXPECT_EQ(folder.read("batidas.txt"), "aaaaaaaaa3x\r\n");
}

TEST(HandedOverFile, largeRandomFilesMatchThePlainModel)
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
        handOver(folder, in);
        EXPECT_TRUE(folder.read("batidas.txt") == mergemodel::merge({in}, {}).out) << "seed " << seed;
    }
}

// Lines about as long as the longest marking, ending at every place around the
// reader's reads: their CR, their LF or both just before, on or after a
// read's end; CR LF, LF only, a lone CR, no ending at all; after a marking of
// another length, so that the rule for an unended line has a length to match.
// At the first read's end all of them, at the second's (what is left of a
// line carried over twice) those around the longest marking. The reader the
// hand-over runs, as it merges one file, reading 128 KiB at a time (twice the
// longest marking; the hand-over reads 1 MiB): each case writes a few hundred
// kilobytes and reads them back, which is the test's time.
TEST(MarkingReader, longLinesAtEveryAlignmentToTheReadsMatchThePlainModel)
{
    constexpr qsizetype kRead = 128 << 10, kLongest = markingline::kLongestMarking;
    static_assert(kLongest == 64 << 10 && kRead < kMarkingReadSize);
    TestFolder folder;
    const QString path = folder.file("batidas007.pendentes");
    // Lines of 1 KiB that are no markings: the model can do without them.
    QByteArray padding;
    while (padding.size() < 2 * kRead)
        padding += QByteArray(1023, 'p') + '\n';
    for (const qsizetype boundary : {kRead, 2 * kRead})
        for (qsizetype length = kLongest - 2; length <= kLongest + 2; ++length)
            for (const bool sameLengthBefore : {false, true})
                for (const QByteArray ending : {"\r\n", "\n", "\r", "", "\r\r\n"})
                    for (const bool last : {false, true})
                        for (qsizetype shift = -2; shift <= 2; ++shift) {
                            if (boundary > kRead &&
                                (std::abs(length - kLongest) > 1 || std::abs(shift) > 1 || sameLengthBefore))
                                continue;
                            QByteArray line(length, 'x');
                            line.replace(0, 10, "0000000023");
                            // The one before it: a 1510 marking, or a marking of the same length.
                            const QByteArray before = sameLengthBefore
                                                          ? "0000000013" + QByteArray(length - 10, 'w') + "\r\n"
                                                          : "000000001316122026080012012345672\r\n";
                            const QByteArray after = line + ending +
                                                     (last ? "" : "000000003316122026080112012345672\r\n");
                            // The line's last character lands at boundary + shift - 1.
                            const qsizetype start = boundary + shift - length;
                            {
                                QFile file(path);
                                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                                const QByteArray between = padding.left(start - 1 - before.size()) + '\n';
                                ASSERT_TRUE(file.write(before) == before.size() &&
                                            file.write(between) == between.size() && file.write(after) == after.size());
                            }
                            AtomicFileWriter out(folder.file("batidas.txt"));
                            mergeMarkings({{path}, 0, {}, kRead}, out, nullptr, 0);
                            out.commit(AtomicFileWriter::Durability::Cached);
                            EXPECT_TRUE(folder.read("batidas.txt") == punchFilterModel(before + after))
                                << "boundary " << boundary << " length " << length << " same " << sameLengthBefore
                                << " ending " << ending.size() << " last " << last << " shift " << shift;
                        }
}

// A disk that fills while batidas.txt is written: what was set aside stays
// whole for the next run, and no work file is left.
TEST(HandedOverFile, failingPartWayKeepsWhatWasSetAsideAndRemovesTheWorkFiles)
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    TestFolder folder;
    QByteArray in;
    for (int i = 0; i < 200000; ++i)
        in += QByteArray::number(i + 1).rightJustified(9, '0') + "316122026080012012345672\r\n";
    MarkingHandover handover(folder.path(), "007");
    handover.begin();
    folder.write("batidas.txt", in);
    ASSERT_TRUE(handover.setAsideWhatTheLibraryWrote());
    {
        FileSizeLimit fullDisk(1 << 20);
        EXPECT_THROW(handover.handOver(), IoError);
    }
    EXPECT_TRUE(folder.read("batidas007.pendentes") == in);
    EXPECT_EQ(folder.entries(), (QStringList{"batidas007.pendentes", "coleta007.andamento"}));
}

// A folder where batidas.txt's work file goes: the error names it and says it
// is a folder; what was set aside waits.
TEST(HandedOverFile, aFolderAsTheWorkFileIsAnIoErrorThatSaysSo)
{
    TestFolder folder;
    MarkingHandover handover(folder.path(), "007");
    handover.begin();
    folder.write("batidas.txt", "aaaaaaaaa3\r\nb\r\n");
    ASSERT_TRUE(handover.setAsideWhatTheLibraryWrote());
    ASSERT_TRUE(QDir(folder.path()).mkpath("batidas.tmp/x"));
    try {
        handover.handOver();
        FAIL();
    } catch (const IoError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("batidas.tmp"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("é uma pasta"))) << error.message().toStdString();
    }
    EXPECT_EQ(folder.read("batidas007.pendentes"), "aaaaaaaaa3\r\nb\r\n");
    EXPECT_TRUE(folder.exists("batidas.tmp/x"));
}

// A folder named batidas.txt is no host's file: left as it is, and the
// hand-over says it is a folder.
TEST(HandedOverFile, aFolderNamedBatidasIsLeftAndSaidToBeAFolder)
{
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("batidas.txt"));
    MarkingHandover handover(folder.path(), "007");
    handover.begin();
    EXPECT_FALSE(handover.setAsideWhatTheLibraryWrote());
    try {
        handover.handOver();
        FAIL();
    } catch (const IoError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("batidas.txt"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("é uma pasta"))) << error.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(folder.file("batidas.txt")).isDir());
    EXPECT_EQ(folder.entries(), (QStringList{"batidas.txt", "coleta007.andamento"}));
}

// Whatever stands under the work file's name is removed, never written through.
TEST(HandedOverFile, aLinkPlantedAsTheWorkFileIsNotFollowed)
{
    TestFolder folder, outside;
    outside.write("alvo.txt", "intocado");
    MarkingHandover handover(folder.path(), "007");
    handover.begin();
    folder.write("batidas.txt", "aaaaaaaaa3\r\nb\r\n");
    ASSERT_TRUE(handover.setAsideWhatTheLibraryWrote());
    ASSERT_TRUE(QFile::link(outside.file("alvo.txt"), folder.file("batidas.tmp")));
    handover.handOver();
    EXPECT_EQ(outside.read("alvo.txt"), "intocado");
    EXPECT_EQ(folder.read("batidas.txt"), "aaaaaaaaa3\r\n");
    EXPECT_FALSE(QFileInfo(folder.file("batidas.tmp")).isSymLink());
    EXPECT_FALSE(folder.exists("batidas.tmp"));
}
