// What a hostile folder, a long equipment number, a killed run or a power cut
// may do to the hand-over, and what it must not: lose a marking, book it to
// another clock, or stop a clock over another's files.

#include "collector/MarkingHandover.h"
#include "shared/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/Strace.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <optional>

#include <gtest/gtest.h>

namespace {

QByteArray marking(int nsr) { return QByteArray::number(nsr).rightJustified(9, '0') + "316122026080012012345672"; }

QByteArray lines(std::initializer_list<int> nsrs)
{
    QByteArray text;
    for (const int nsr : nsrs)
        text += marking(nsr) + "\r\n";
    return text;
}

// A status-0 run of the clock whose library wrote in (nothing when none), as
// CollectionRun drives the hand-over, to its last step.
MergedMarkings collect(const TestFolder &folder, const QByteArray &equipment, const std::optional<QByteArray> &in)
{
    MarkingHandover::setAsideLeftovers(folder.path());
    MarkingHandover handover(folder.path(), equipment);
    handover.begin();
    if (in)
        folder.write("batidas.txt", *in);
    handover.setAsideWhatTheLibraryWrote();
    const MergedMarkings merged = handover.handOver();
    handover.removeSetAside();
    EXPECT_TRUE(handover.removeRecord());
    return merged;
}

// A run killed once the library had written in: its record and batidas.txt stay.
void killedAfterTheLibraryWrote(const TestFolder &folder, const QByteArray &equipment, const QByteArray &in)
{
    MarkingHandover::setAsideLeftovers(folder.path());
    MarkingHandover handover(folder.path(), equipment);
    handover.begin();
    folder.write("batidas.txt", in);
}

QStringList setAsideNames(const TestFolder &folder)
{
    QStringList names;
    for (const QString &name : folder.entries())
        if (name.startsWith(QStringLiteral("batidas007.pendentes")))
            names.append(name);
    return names;
}

} // namespace

// A planted set-aside file at the highest number a run lists: the next ones
// take the lowest free numbers, in the order they came, and every marking is
// handed over.
TEST(SetAsideNumbers, neverOutgrowWhatARunLists)
{
    TestFolder folder;
    folder.write("batidas007.pendentes", lines({2}));
    folder.write("batidas007.pendentes.999999999", lines({3}));
    killedAfterTheLibraryWrote(folder, "007", lines({4}));
    MarkingHandover::setAsideLeftovers(folder.path());
    EXPECT_EQ(setAsideNames(folder),
              (QStringList{"batidas007.pendentes", "batidas007.pendentes.2", "batidas007.pendentes.3"}));
    EXPECT_EQ(folder.read("batidas007.pendentes.2"), lines({3}));
    EXPECT_EQ(folder.read("batidas007.pendentes.3"), lines({4}));

    folder.write("batidas007.pendentes.999999999", lines({5}));
    EXPECT_EQ(collect(folder, "007", lines({6, 7})).written, 6);
    EXPECT_EQ(folder.read("batidas.txt"), lines({2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(setAsideNames(folder), QStringList());

    // A folder at the highest number, where another clock's run sets clock 7's leftover aside.
    ASSERT_TRUE(QDir(folder.path()).mkdir("batidas007.pendentes.999999999"));
    folder.write("batidas007.pendentes.999999998", lines({8}));
    folder.write("coleta007.andamento", "coleta em andamento\r\n");
    folder.write("batidas.txt", lines({9}));
    EXPECT_EQ(collect(folder, "008", lines({50})).written, 1);
    EXPECT_EQ(setAsideNames(folder),
              (QStringList{"batidas007.pendentes", "batidas007.pendentes.2", "batidas007.pendentes.999999999"}));
    EXPECT_EQ(folder.read("batidas007.pendentes.2"), lines({9}));
    ASSERT_TRUE(QDir(folder.path()).rmdir("batidas007.pendentes.999999999"));
    EXPECT_EQ(collect(folder, "007", lines({10})).written, 3);
    EXPECT_EQ(folder.read("batidas.txt"), lines({8, 9, 10}));
}

namespace {

struct FolderCase {
    const char *name;
    const char *folder; // planted under one of clock 7's names
    bool leftover;      // a run of clock 7 was killed once its library had written
};
KRONODEX_NAMED_CASE(FolderCase)

class FolderUnderAClocksName : public ::testing::TestWithParam<FolderCase> {};

} // namespace

// A folder under one of clock 7's names stops clock 7 before its library is
// called, touching nothing, with a message that names it and says it is a
// folder; clock 8's runs go on, and set clock 7's leftover aside for it. Once
// the folder goes, clock 7 gets every marking once.
TEST_P(FolderUnderAClocksName, stopsThatClockOnlyAndSaysItIsAFolder)
{
    TestFolder folder;
    const QString planted = QString::fromLatin1(GetParam().folder);
    ASSERT_TRUE(QDir(folder.path()).mkpath(planted + QStringLiteral("/x")));
    if (GetParam().leftover) {
        folder.write("coleta007.andamento", "coleta em andamento\r\n");
        folder.write("batidas.txt", lines({3}));
    } else {
        folder.write("batidas007.entregues.novo", lines({2})); // of a run that reported
    }

    EXPECT_EQ(collect(folder, "008", lines({50})).written, 1);
    EXPECT_EQ(folder.read("batidas.txt"), lines({50}));

    const QStringList before = folder.entries();
    MarkingHandover handover(folder.path(), "007");
    try {
        handover.begin();
        FAIL() << "a folder under clock 7's names";
    } catch (const IoError &error) {
        EXPECT_TRUE(error.message().contains(planted)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("é uma pasta"))) << error.message().toStdString();
    }
    EXPECT_EQ(folder.entries(), before);
    EXPECT_EQ(folder.read("batidas.txt"), lines({50}));

    ASSERT_TRUE(QDir(folder.file(planted)).removeRecursively());
    EXPECT_EQ(collect(folder, "007", lines({2, 3, 4})).written, GetParam().leftover ? 3 : 2);
    EXPECT_EQ(folder.read("batidas.txt"), GetParam().leftover ? lines({2, 3, 4}) : lines({3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Names, FolderUnderAClocksName,
                         ::testing::Values(FolderCase{"setAside", "batidas007.pendentes", true},
                                           FolderCase{"laterSetAside", "batidas007.pendentes.2", true},
                                           FolderCase{"setAsideBeingWritten", "batidas007.pendentes.3.tmp", true},
                                           FolderCase{"list", "batidas007.entregues", false},
                                           FolderCase{"newList", "batidas007.entregues.novo", true},
                                           FolderCase{"newListBeingWritten", "batidas007.entregues.novo.tmp", true},
                                           FolderCase{"record", "coleta007.andamento", false},
                                           FolderCase{"recordBeingWritten", "coleta007.andamento.tmp", true}),
                         CaseName());

// An equipment number whose run could not write all its files is refused
// before anything is touched: the clock would let go of markings no file kept.
TEST(EquipmentNumberLength, namesThatWouldNotFitAreRefusedBeforeAnythingIsTouched)
{
    const QByteArray longest(224, '7'), tooLong(225, '7');
    EXPECT_EQ(QFile::encodeName(MarkingHandover::longestNameFor(longest)).size(), 255);
    EXPECT_NO_THROW(MarkingHandover::checkNamesFit(longest));
    // A letter of Windows-1252 takes two bytes in the names of a Linux file system, one on Windows.
    const qsizetype perLetter = QFile::encodeName(QStringLiteral("é")).size();
    EXPECT_NO_THROW(MarkingHandover::checkNamesFit(QByteArray(224 / perLetter, '\xe9')));
    EXPECT_THROW(MarkingHandover::checkNamesFit(QByteArray(224 / perLetter + 1, '\xe9')), KronodexError);
    // The run's refusal, before it touches anything: Run.anEquipmentNumberWhoseNamesWouldNotFit...
    for (const QByteArray &equipment : {tooLong, QByteArray(232, '0')}) {
        SCOPED_TRACE(equipment.size());
        try {
            MarkingHandover::checkNamesFit(equipment);
            FAIL();
        } catch (const KronodexError &error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Número do equipamento longo demais")))
                << error.message().toStdString();
        }
    }
    // What fits, works.
    TestFolder folder;
    EXPECT_EQ(collect(folder, longest, lines({2})).written, 1);
    EXPECT_EQ(folder.read("batidas.txt"), lines({2}));
}

// Past 32 set-aside files they merge a few at a time; what came from earlier
// runs is still counted as theirs, and no more files are left than a run
// opens. Also where the batches need the numbers again (the run's own files
// took the last ones).
TEST(ManySetAsideFiles, earlierMarkingsAreCountedAsEarlierWhateverTheBatches)
{
    for (const auto &[earlier, firstNumber] :
         std::initializer_list<std::pair<int, qint64>>{{40, 1}, {30, 1}, {65, 1}, {40, 999999955}}) {
        SCOPED_TRACE(earlier);
        TestFolder folder;
        for (int file = 0; file < earlier; ++file) {
            const qint64 number = firstNumber + file;
            folder.write(number == 1 ? QStringLiteral("batidas007.pendentes")
                                     : QStringLiteral("batidas007.pendentes.%1").arg(number),
                         lines({file + 2}));
        }
        MarkingHandover handover(folder.path(), "007");
        handover.begin();
        // This run's calls: five files, one of them a marking sent again.
        for (int call = 0; call < 5; ++call) {
            folder.write("batidas.txt", lines({2, earlier + 2 + call}));
            ASSERT_TRUE(handover.setAsideWhatTheLibraryWrote());
        }
        const MergedMarkings merged = handover.handOver();
        EXPECT_EQ(merged.written, earlier + 5);
        EXPECT_EQ(merged.fromEarlier, earlier);
        EXPECT_LE(setAsideNames(folder).size(), 32 + 1);
        QByteArray all;
        for (int nsr = 2; nsr < earlier + 7; ++nsr)
            all += marking(nsr) + "\r\n";
        EXPECT_EQ(folder.read("batidas.txt"), all);
    }
}

// One line without an NSR, or one file out of order, after a lost
// confirmation: that line or that file comes as it came; every other marking
// sent again is still dropped, and the list keeps what it knew.
TEST(OddLines, costOnlyThemselves)
{
    TestFolder folder;
    EXPECT_EQ(collect(folder, "007", lines({2, 3, 4})).written, 3);
    const QByteArray odd = "ABCDEFGHI316122026080012012345672";
    EXPECT_EQ(collect(folder, "007", lines({2, 3}) + odd + "\r\n" + lines({4, 5})).written, 2);
    EXPECT_EQ(folder.read("batidas.txt"), odd + "\r\n" + lines({5}));
    // Killed once the library had written a file out of order; then the same markings again.
    killedAfterTheLibraryWrote(folder, "007", lines({7, 6}));
    EXPECT_EQ(collect(folder, "007", lines({3, 4, 5, 6, 7, 8})).written, 4);
    EXPECT_EQ(folder.read("batidas.txt"), lines({6, 7, 6, 8}));
    MarkingHandover::setAsideLeftovers(folder.path());
    EXPECT_EQ(folder.read("batidas007.entregues"), lines({3, 4, 5, 6, 7, 8}));
}

// A record that cannot go (a folder stands in its place) is said to stay:
// the run must not report what the next one would hand over again.
TEST(Record, oneThatCannotGoIsSaidToStay)
{
    TestFolder folder;
    MarkingHandover handover(folder.path(), "007");
    handover.begin();
    ASSERT_TRUE(QFile::remove(folder.file("coleta007.andamento")));
    ASSERT_TRUE(QDir(folder.path()).mkpath("coleta007.andamento/x"));
    EXPECT_FALSE(handover.removeRecord());
    ASSERT_TRUE(QDir(folder.file("coleta007.andamento")).removeRecursively());
    EXPECT_TRUE(handover.removeRecord()); // gone already
}

// batidas.txt, and each batch merged of many set-aside files, is on disk (its
// data, then its name) before the files whose markings it holds go: a power
// cut in between loses none. Traced, where strace is installed.
TEST(HandoverDurability, whatHoldsTheMarkingsIsOnDiskBeforeTheFilesTheyCameFromGo)
{
    if (!strace::runsHere())
        GTEST_SKIP() << "strace is not installed, or may not trace here";
    TestFolder folder, traces;
    for (int file = 1; file <= 40; ++file)
        folder.write(file == 1 ? QStringLiteral("batidas007.pendentes")
                               : QStringLiteral("batidas007.pendentes.%1").arg(file),
                     lines({file + 1}));
    const QString trace = traces.file("trace.txt");
    QProcess run;
    strace::start(run, trace, QStringLiteral("fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat"),
                  QStringLiteral(KRONODEX_HANDOVER_PROBE), {QDir(folder.path()).canonicalPath() + QLatin1Char('/')});
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    ASSERT_EQ(folder.entries(), (QStringList{"batidas.txt", "batidas007.entregues.novo"}));

    const QString dir = QDir(folder.path()).canonicalPath();
    const QString pendentes = dir + QStringLiteral("/batidas007.pendentes");
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\"")), described(QStringLiteral("<([^>]*)>"));
    QStringList flushed;           // files whose data is on disk
    QStringList notYetInTheFolder; // renamed, the folder not yet flushed
    int committed = 0, removed = 0;
    for (const QString &line : QString::fromLocal8Bit(traces.read("trace.txt")).split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("fsync(")) || line.contains(QStringLiteral("fdatasync("))) {
            const QString path = described.match(line).captured(1);
            if (path == dir)
                notYetInTheFolder.clear();
            else
                flushed.append(path);
            continue;
        }
        QStringList names;
        for (auto match = quoted.globalMatch(line); match.hasNext();)
            names.append(match.next().captured(1));
        if (line.contains(QStringLiteral("rename")) && names.size() == 2 &&
            (names[1] == dir + QStringLiteral("/batidas.txt") || names[1].startsWith(pendentes))) {
            EXPECT_TRUE(flushed.contains(names[0])) << "renamed before its data was on disk: " << line.toStdString();
            notYetInTheFolder.append(names[1]);
            ++committed;
        } else if (line.contains(QStringLiteral("unlink")) && line.endsWith(QStringLiteral("= 0")) &&
                   names.size() == 1 && names[0].startsWith(pendentes)) {
            EXPECT_TRUE(committed > 0 && notYetInTheFolder.isEmpty())
                << "removed before what holds its markings was on disk: " << line.toStdString() << " after "
                << notYetInTheFolder.join(QLatin1Char(' ')).toStdString();
            ++removed;
        }
    }
    EXPECT_EQ(committed, 2); // a batch of 32, then batidas.txt
    EXPECT_EQ(removed, 40 + 1);
}
