// Markings the clock library handed over reach the host in a status-0 run of
// their own equipment number, whatever became of the runs in between: the
// collector's run, with a scripted clock that writes batidas.txt.

#include "collector/CollectionOutcome.h"
#include "collector/MarkingHandover.h"
#include "tests/support/CaseName.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScriptedClock.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TimeBounds.h"
#include "tests/support/WholeRun.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace {

const QByteArray kPisA = "120123456720"; // clock 7's employee
const QByteArray kPisB = "129999999990"; // clock 8's

QByteArray marking(int nsr, const QByteArray &pis = kPisA)
{
    return QByteArray::number(nsr).rightJustified(9, '0') + "3161220260800" + pis;
}

// batidas.txt as the library writes it: a whole AFD file.
QByteArray afd(const QByteArrayList &markings)
{
    QByteArray file = "0000000001" + QByteArray(222, '0') + "\r\n";
    for (const QByteArray &line : markings)
        file += line + "\r\n";
    return file + "999999999000000000" + QByteArray::number(markings.size()).rightJustified(9, '0') +
           "0000000000000000009\r\n";
}

QByteArray lines(const QByteArrayList &markings)
{
    QByteArray file;
    for (const QByteArray &line : markings)
        file += line + "\r\n";
    return file;
}

class Handover : public ::testing::Test {
protected:
    TestFolder folder;
    DialogRecorder boxes;
    CurrentDirectory restoredAfterwards;

    void SetUp() override
    {
        folder.write("Config007.ini", "10.1.1.7\r\n007\r\n\r\n");
        folder.write("Config008.ini", "10.1.1.8\r\n008\r\n\r\n");
    }

    // One whole run of equipment: the clock answers codes in turn (then 4),
    // writing delivered as batidas.txt when it answers 7. The exit status and
    // the text shown.
    std::pair<std::optional<ExitStatus>, QString> runCollector(const QByteArray &equipment, QList<std::int32_t> codes,
                                                               const QByteArray &delivered = {})
    {
        ScriptedClock clock;
        clock.codes = codes;
        clock.fallbackCode = 4;
        clock.duringCall = [&] {
            if (!clock.codes.isEmpty() && clock.codes.first() == 7)
                folder.write("batidas.txt", delivered);
        };
        const WholeRun run = collect(equipment, clock);
        return {run.status, run.outcome.statusText()};
    }

    // One whole run of equipment with clock, pauses counted, not slept.
    WholeRun collect(const QByteArray &equipment, ClockLibrary &clock,
                     CollectionRun::Options options = CollectionRun::Options{})
    {
        RecordedPauses pauses;
        if (!options.pause)
            options.pause = pauses.function();
        return runTheCollector(folder.path(), equipment, clock, std::move(options));
    }

    // A run of equipment killed after the library's 7, before it could end:
    // its record on disk, and the file the library wrote.
    void killedAfterDelivery(const QByteArray &equipment, const QByteArray &delivered)
    {
        MarkingHandover(folder.path(), equipment).begin();
        folder.write("batidas.txt", delivered);
    }

    QStringList leftovers() const
    {
        QStringList names = folder.entries();
        names.removeAll("Config007.ini");
        names.removeAll("Config008.ini");
        names.removeAll("coleta.lock");
        names.removeAll("batidas.txt");
        names.removeAll("RecKronodex.log");
        names.removeAll("RecKronodex.log.lck");
        // What a host has had stays, for the clock that sends it again.
        names.removeIf([](const QString &name) { return name.contains(QStringLiteral(".entregues")); });
        return names;
    }
};

} // namespace

// Killed after its 7, a run of 7 leaves its markings; a run of 8 in between
// neither hands them over nor loses them; the next run of 7 hands them over
// even when the clock has nothing new, and then nothing of it is left.
TEST_F(Handover, aKilledRunsMarkingsComeWithTheNextRunOfItsNumberOnly)
{
    killedAfterDelivery("007", afd({marking(2), marking(3)}));

    EXPECT_EQ(runCollector("8", {7}, afd({marking(40, kPisB)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(40, kPisB)}));
    EXPECT_EQ(runCollector("8", {8}).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), ""); // not clock 8's, and not clock 7's either

    const auto [status, text] = runCollector("7", {8});
    EXPECT_EQ(status, ExitStatus::kCollected);
    EXPECT_EQ(text, QStringLiteral("Recebido com sucesso"));
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2), marking(3)}));
    EXPECT_EQ(leftovers(), QStringList());

    EXPECT_EQ(runCollector("7", {8}).second, QStringLiteral("Não existem marcações a serem coletadas"));
    EXPECT_EQ(folder.read("batidas.txt"), "");
}

// What was set aside comes first, the clock's new markings after it, each once
// (a confirmation the killed run never sent brings some again); a line the
// killed run left cut off is no marking.
TEST_F(Handover, setAsideAndNewMarkingsComeOnceEachInOrder)
{
    killedAfterDelivery("007", afd({marking(2), marking(3)}) + marking(4).left(20));
    EXPECT_EQ(runCollector("7", {7}, afd({marking(3), marking(4), marking(5)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2), marking(3), marking(4), marking(5)}));
    EXPECT_EQ(leftovers(), QStringList());
}

// Killed twice before a run of 7 could end: both deliveries are kept, and a
// run that could not reach the clock keeps them too.
TEST_F(Handover, setAsideMarkingsWaitThroughFailedRuns)
{
    killedAfterDelivery("007", afd({marking(2)}));
    killedAfterDelivery("007", afd({marking(2), marking(3)}));
    EXPECT_EQ(runCollector("7", {}).first, ExitStatus::kCollectionFailed); // six times "Relógio Desconectado"
    EXPECT_EQ(runCollector("7", {8}).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2), marking(3)}));
}

// A run that got nothing from the library, killed or not, leaves nothing to
// hand over: the file before it was the host's already.
TEST_F(Handover, aRunThatGotNothingSetsNothingAside)
{
    folder.write("batidas.txt", lines({marking(40, kPisB)})); // a status-0 run of 8 left it
    MarkingHandover(folder.path(), "007").begin();            // 7 killed while calling
    EXPECT_EQ(runCollector("7", {}).first, ExitStatus::kCollectionFailed);
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(runCollector("7", {8}).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), "");
}

// A filter that fails after the library's 7 (a folder in the way of its work
// file): status 2, and the markings reach the host once the folder is gone.
TEST_F(Handover, markingsOfARunWhoseFilterFailedComeLater)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("batidas.tmp"));
    EXPECT_EQ(runCollector("7", {7}, afd({marking(2), marking(3)})).first, ExitStatus::kCollectorError);
    EXPECT_EQ(runCollector("7", {7}, afd({marking(4)})).first, ExitStatus::kCollectorError);
    ASSERT_TRUE(QDir(folder.path()).rmdir("batidas.tmp"));
    EXPECT_EQ(runCollector("7", {8}).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2), marking(3), marking(4)}));
}

// The log in the folder tells a person what each run did, in Windows-1252
// with CR LF lines.
TEST_F(Handover, theLogTellsWhatEachRunDid)
{
    EXPECT_EQ(runCollector("7", {7}, afd({marking(2)})).first, ExitStatus::kCollected);
    EXPECT_EQ(runCollector("7", {7}, afd({marking(3), marking(4)})).first, ExitStatus::kCollected);
    EXPECT_EQ(runCollector("7", {}).first, ExitStatus::kCollectionFailed);
    const QByteArray log = folder.read("RecKronodex.log");
    ASSERT_TRUE(log.endsWith("\r\n"));
    QByteArrayList lines = log.split('\n');
    lines.removeLast();
    for (const QByteArray &line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
        EXPECT_TRUE(
            QDateTime::fromString(QString::fromLatin1(line.left(19)), QStringLiteral("dd/MM/yyyy HH:mm:ss")).isValid())
            << line.toStdString();
        EXPECT_TRUE(line.contains(" equipamento 007: ")) << line.toStdString();
    }
    const auto has = [&](const QByteArray &text) { return log.contains(text); };
    EXPECT_TRUE(has("Tentativa 1 de 6: c\xf3"
                    "digo 7 (Recebido com sucesso)"));
    EXPECT_TRUE(has("batidas.txt com 1 marca\xe7\xe3o para a folha de pagamento\r\n"));
    EXPECT_TRUE(has("batidas.txt com 2 marca\xe7\xf5"
                    "es para a folha de pagamento\r\n"));
    EXPECT_TRUE(has("Fim: c\xf3"
                    "digo de sa\xed"
                    "da 0\r\n"));
    EXPECT_TRUE(has("Tentativa 6 de 6: c\xf3"
                    "digo 4 (Rel\xf3gio Desconectado)"));
    EXPECT_TRUE(has("Fim: c\xf3"
                    "digo de sa\xed"
                    "da 1\r\n"));

    killedAfterDelivery("007", afd({marking(9)}));
    EXPECT_EQ(runCollector("7", {8}).first, ExitStatus::kCollected);
    killedAfterDelivery("007", afd({marking(10), marking(11)}));
    EXPECT_EQ(runCollector("7", {7}, afd({marking(12)})).first, ExitStatus::kCollected);
    const QByteArray later = folder.read("RecKronodex.log");
    EXPECT_TRUE(later.contains("batidas.txt com 1 marca\xe7\xe3o para a folha de pagamento "
                               "(1 marca\xe7\xe3o guardada antes desta coleta)\r\n"));
    EXPECT_TRUE(later.contains("batidas.txt com 3 marca\xe7\xf5"
                               "es para a folha de pagamento (2 marca\xe7\xf5"
                               "es guardadas antes desta coleta)\r\n"));

    killedAfterDelivery("007", afd({marking(13)}));
    MarkingHandover::setAsideLeftovers(folder.path());
    killedAfterDelivery("007", afd({marking(14)}));
    EXPECT_EQ(runCollector("7", {8}).first, ExitStatus::kCollected);
    EXPECT_TRUE(folder.read("RecKronodex.log")
                    .contains("batidas.txt com 2 marca\xe7\xf5"
                              "es para a folha de pagamento (2 marca\xe7\xf5"
                              "es guardadas antes desta coleta)\r\n"));
}

// A folder under a set-aside name: the run stops before the library is
// called, so the clock keeps its markings, and they come once it is gone.
TEST_F(Handover, aSetAsideFileThatCannotGoKeepsTheMarkingsForLater)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("batidas007.pendentes/x"));
    EXPECT_EQ(runCollector("7", {7}, afd({marking(2), marking(3)})).first, ExitStatus::kCollectorError);
    EXPECT_EQ(runCollector("7", {8}).first, ExitStatus::kCollectorError);
    ASSERT_TRUE(QDir(folder.file("batidas007.pendentes")).removeRecursively());
    EXPECT_EQ(runCollector("7", {7}, afd({marking(2), marking(3)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2), marking(3)}));
}

// Names that no run writes are not records of a run: they block no one and
// nothing is set aside for them.
TEST_F(Handover, namesThatNoRunWritesAreLeftAlone)
{
    folder.write("batidas.txt", lines({marking(2)}));
    for (const QString &name : {QStringLiteral("COLETA007.ANDAMENTO"), QStringLiteral("coleta\u0100.andamento"),
                                QStringLiteral("coleta.andamento"), QStringLiteral("coleta7.andamento")})
        folder.write(name, "ausente\r\n");
    EXPECT_EQ(runCollector("8", {7}, afd({marking(40, kPisB)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(40, kPisB)}));
    for (const QString &name : folder.entries())
        EXPECT_FALSE(name.endsWith(QStringLiteral(".pendentes"))) << name.toStdString();
}

namespace {

// One call of a library that may not say what it did: its answer, and what it
// wrote into batidas.txt during the call (nothing when null).
struct Call {
    std::int32_t code;
    QByteArray writes;
};

struct LyingCase {
    const char *name;
    QList<Call> calls;
    ExitStatus status;
    QByteArrayList handedOver; // batidas.txt of this run, then of a run answering 8
    QByteArrayList later;
};

KRONODEX_NAMED_CASE(LyingCase)

class LyingLibrary : public Handover, public ::testing::WithParamInterface<LyingCase> {
protected:
    std::optional<ExitStatus> runWith(const QList<Call> &calls)
    {
        ScriptedClock clock;
        clock.fallbackCode = 4;
        for (const Call &call : calls)
            clock.codes.append(call.code);
        qsizetype made = 0;
        clock.duringCall = [&] {
            if (made < calls.size() && !calls[made].writes.isNull())
                folder.write("batidas.txt", calls[made].writes);
            ++made;
        };
        return collect("7", clock).status;
    }
};

} // namespace

// What the library wrote decides, not what it answered: another clock's file
// is never handed over as this one's, and every marking written reaches a
// status-0 run of this number once.
TEST_P(LyingLibrary, whatWasWrittenReachesTheHostOnce)
{
    EXPECT_EQ(runCollector("8", {7}, afd({marking(40, kPisB)})).first,
              ExitStatus::kCollected); // the folder holds clock 8's
    const LyingCase &c = GetParam();
    EXPECT_EQ(runWith(c.calls), c.status);
    EXPECT_EQ(folder.read("batidas.txt"), lines(c.handedOver));
    EXPECT_EQ(runWith({{8, {}}}), ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines(c.later));
    EXPECT_EQ(leftovers(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LyingLibrary,
    ::testing::Values(LyingCase{"aSevenThatWritesNothingIsNothingNew", {{7, {}}}, ExitStatus::kCollected, {}, {}},
                      LyingCase{"anEightThatWroteMarkingsHandsThemOver",
                                {{8, afd({marking(2), marking(3)})}},
                                ExitStatus::kCollected,
                                {marking(2), marking(3)},
                                {}},
                      LyingCase{"failuresThatWroteAndThenAnEight",
                                {{6, afd({marking(2)})}, {4, afd({marking(2), marking(3)})}, {8, {}}},
                                ExitStatus::kCollected,
                                {marking(2), marking(3)},
                                {}},
                      LyingCase{"sixFailuresThatWroteWaitForTheNextRun",
                                {{6, afd({marking(2)})}, {6, afd({marking(3)})}, {6, {}}, {6, {}}, {6, {}}, {6, {}}},
                                ExitStatus::kCollectionFailed,
                                {},
                                {marking(2), marking(3)}},
                      LyingCase{"aSevenOverAnEmptyFileIsNothingNew", {{7, ""}}, ExitStatus::kCollected, {}, {}}),
    CaseName());

// Markings come in NSR order and, after a lost confirmation, again: what was
// set aside merges with them, each once. A line out of order comes as it is,
// unchecked, at its place in its file; nothing is lost.
TEST_F(Handover, setAsideFilesMergeInNsrOrderOrComeAsTheyAre)
{
    killedAfterDelivery("007", afd({marking(2), marking(4)}));
    killedAfterDelivery("007", afd({marking(2), marking(3), marking(4), marking(5)}));
    EXPECT_EQ(runCollector("7", {7}, afd({marking(5), marking(6)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2), marking(3), marking(4), marking(5), marking(6)}));

    killedAfterDelivery("007", afd({marking(9), marking(8)}));
    EXPECT_EQ(runCollector("7", {7}, afd({marking(8), marking(10)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(8), marking(9), marking(8), marking(10)}));
}

// The last line a killed run left without its line end: a marking when it is
// whole, none when it was cut off.
TEST_F(Handover, aWholeLastLineIsAMarkingACutOneIsNot)
{
    killedAfterDelivery("007", lines({marking(2)}) + marking(3));
    EXPECT_EQ(runCollector("7", {8}).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2), marking(3)}));
    killedAfterDelivery("007", lines({marking(4)}) + marking(5).chopped(1));
    EXPECT_EQ(runCollector("7", {8}).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(4)}));
}

const QByteArray kHeader671 = "0000000001" + QByteArray(292, '0');
const QByteArray kMarking671 = "00000000232026-12-16T08:00:00-0300123456789091A1B2";

// The file's header tells its layout: a 671 marking cut where a 1510 one would
// end is no marking; a whole last marking after lines of another length (CR CR
// LF, of a Windows library writing through a text-mode stream) is one.
TEST_F(Handover, aLastLineWithoutItsEndIsMeasuredByTheFilesLayout)
{
    killedAfterDelivery("007", kHeader671 + "\r\n" + kMarking671.left(34));
    EXPECT_EQ(runCollector("7", {7}, kHeader671 + "\r\n" + kMarking671 + "\r\n").first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({kMarking671}));

    EXPECT_EQ(runCollector("7", {7}, marking(4) + "\r\r\n" + marking(5)).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(4) + "\r", marking(5)}));
}

// A first marking without an NSR (a library's fault) leaves no order to merge
// by: every marking comes all the same, as the file holds it.
TEST_F(Handover, aFirstMarkingWithoutAnNsrHidesNoOtherMarking)
{
    const QByteArray noNsr = "ABCDEFGHI3161220260800" + kPisA;
    EXPECT_EQ(runCollector("7", {7}, afd({noNsr, marking(2), marking(3)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({noNsr, marking(2), marking(3)}));
}

QByteArray markingAt(int nsr, const QByteArray &dateTime)
{
    return QByteArray::number(nsr).rightJustified(9, '0') + "3" + dateTime + kPisA;
}

// A confirmation that never reached the clock: it sends the same markings
// again, and a host that reads after status 0 gets each once. A clock whose
// NSRs start over loses nothing: only the very same line is dropped.
TEST_F(Handover, markingsSentAgainAfterALostConfirmationComeOnce)
{
    EXPECT_EQ(runCollector("7", {7}, afd({marking(2), marking(3)})).first, ExitStatus::kCollected);
    EXPECT_EQ(runCollector("7", {7}, afd({marking(2), marking(3), marking(4)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(4)}));
    EXPECT_EQ(runCollector("8", {7}, afd({marking(2, kPisB)})).first,
              ExitStatus::kCollected); // another clock's are its own
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2, kPisB)}));
    EXPECT_EQ(runCollector("7", {7}, afd({marking(5)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(5)}));
    const QByteArray startedOver = markingAt(2, "171220260900");
    EXPECT_EQ(runCollector("7", {7}, afd({startedOver})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({startedOver}));
}

// A run killed after it wrote the hand-over, before its last step, never
// reported: its markings come again, and are not taken for ones a host has
// had. Killed after its last step, it reported: they do not come again.
TEST_F(Handover, whatAHostHasHadChangesOnlyWithTheLastStep)
{
    const auto killedAfterHandOver = [&](const QByteArrayList &markings, bool afterLastStep) {
        MarkingHandover run(folder.path(), "007");
        MarkingHandover::setAsideLeftovers(folder.path());
        run.begin();
        folder.write("batidas.txt", afd(markings));
        ASSERT_TRUE(run.setAsideWhatTheLibraryWrote());
        run.handOver();
        if (afterLastStep) {
            run.removeSetAside();
            ASSERT_TRUE(run.removeRecord());
        }
    };
    killedAfterHandOver({marking(2), marking(3)}, false);
    EXPECT_EQ(runCollector("7", {7}, afd({marking(2), marking(3)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2), marking(3)}));

    killedAfterHandOver({marking(4)}, true);
    EXPECT_EQ(runCollector("7", {7}, afd({marking(4), marking(5)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(5)}));
}

#ifdef __linux__
namespace {

// Makes a file one that no one may remove (root on a file system with the
// flag); false where it cannot.
bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

} // namespace

// A status-0 run whose set-aside file cannot be removed at the end (held by
// another process) ends with status 2: the host never reads that batidas.txt,
// so its markings must come in a later run and never be taken for ones a
// host has had.
TEST_F(Handover, aRunThatCouldNotRemoveWhatItSetAsideReportsNothingAsHad)
{
    const QString setAside = folder.file("batidas007.pendentes");
    ScriptedClock clock;
    clock.codes = {7};
    clock.fallbackCode = 4;
    clock.duringCall = [&] { folder.write("batidas.txt", afd({marking(2), marking(3)})); };
    bool held = false;
    const WholeRun run = collect("7", clock, CollectionRun::Options{[&](int) {
                                     if (!held && QFile::exists(setAside))
                                         held = setImmutable(setAside, true);
                                 }});
    if (!held)
        GTEST_SKIP() << "no file here can be made one that cannot be removed";
    setImmutable(setAside, false);
    ASSERT_EQ(run.status, std::optional<ExitStatus>(ExitStatus::kCollectorError));
    EXPECT_EQ(runCollector("7", {8}).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2), marking(3)}));
}

// A library that creates batidas.txt before it fails leaves a file set aside
// at each failed call: a clock that stays down for a night leaves hundreds.
// The next run that hands over needs no more of the system for them than for
// a few (here, fewer open files than there are set-aside ones).
TEST_F(Handover, manySetAsideFilesAreHandedOverWithinTheOpenFileLimit)
{
    for (int run = 0; run < 20; ++run) {
        ScriptedClock clock;
        clock.fallbackCode = 4;
        clock.duringCall = [&] { folder.write("batidas.txt", ""); };
        ASSERT_EQ(collect("7", clock).status, std::optional<ExitStatus>(ExitStatus::kCollectionFailed));
    }
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    rlimit lower = was;
    lower.rlim_cur = 100; // under the 120 files set aside, far over what one run needs
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
    const std::optional<ExitStatus> status = runCollector("7", {7}, afd({marking(2)})).first;
    ::setrlimit(RLIMIT_NOFILE, &was);
    EXPECT_EQ(status, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2)}));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().size() << " files left";
}
#endif

// Names planted in the folder, or another run's equipment number read as a
// pattern, never take a clock's set-aside markings from it: each reaches its
// own clock's next status-0 run.
TEST_F(Handover, setAsideMarkingsStayWithTheirClockWhateverTheNamesAround)
{
    folder.write("batidas007.pendentes", lines({marking(2)}));
    folder.write("batidas007.pendentes.2", lines({marking(3)}));
    folder.write("batidas007.pendentes.9223372036854775807", ""); // the last a set-aside number can be
    // A number a file name may hold on either system, and that a pattern would
    // read as "any three digits".
    EXPECT_EQ(runCollector("[0-9][0-9][0-9]", {7}, afd({marking(50, kPisB)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(50, kPisB)}));
    EXPECT_EQ(runCollector("7", {7}, afd({marking(4)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(2), marking(3), marking(4)}));
}

// Markings that share one NSR (a clock that does not number them) are handed
// over in time that grows with their number, not with its square.
TEST_F(Handover, markingsOfOneNsrAreHandedOverInLinearTime)
{
    QByteArray many;
    for (int at = 0; at < 60000; ++at)
        many += marking(2, QByteArray::number(at).rightJustified(12, '0')) + "\r\n";
    MarkingHandover run(folder.path(), "007");
    run.begin();
    folder.write("batidas.txt", many);
    ASSERT_TRUE(run.setAsideWhatTheLibraryWrote());
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(run.handOver().written, 60000);
    EXPECT_LT(took.elapsed(), atMostMs(0, 2000)); // tens of milliseconds where it grows with their number
}

// A host that empties batidas.txt in place once it has read it (as a Pascal
// Rewrite does) has had those markings all the same: sent again after a lost
// confirmation, they do not come twice.
TEST_F(Handover, aHostThatEmptiesBatidasInPlaceStillGetsEachMarkingOnce)
{
    EXPECT_EQ(runCollector("7", {7}, afd({marking(2), marking(3)})).first, ExitStatus::kCollected);
    folder.write("batidas.txt", "");
    EXPECT_EQ(runCollector("7", {7}, afd({marking(2), marking(3), marking(4)})).first, ExitStatus::kCollected);
    EXPECT_EQ(folder.read("batidas.txt"), lines({marking(4)}));
}

// A library that writes a file with no markings when there is nothing new: the
// run costs nothing that grows with what earlier runs handed over (here, no
// file may grow to the size of the last hand-over).
TEST_F(Handover, nothingNewCostsNothingThatGrowsWithTheLastHandOver)
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    QByteArrayList many;
    for (int nsr = 2; nsr < 2002; ++nsr)
        many.append(marking(nsr));
    ASSERT_EQ(runCollector("7", {7}, afd(many)).first, ExitStatus::kCollected);
    ScriptedClock clock;
    clock.codes = {8};
    clock.duringCall = [&] { folder.write("batidas.txt", afd({})); };
    const FileSizeLimit small(16 << 10);
    EXPECT_EQ(collect("7", clock).status, std::optional<ExitStatus>(ExitStatus::kCollected))
        << folder.read("RecKronodex.log").right(300).toStdString();
    EXPECT_EQ(folder.read("batidas.txt"), "");
}
