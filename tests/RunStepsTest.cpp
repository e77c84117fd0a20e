// The collection run's steps, as ARCHITECTURE.md's table gives them, each cut
// off by a kill of the real RecKronodex right after it: the folder is as the
// table says, and the next run of the clock hands every marking over once.
// The kill comes from strace, on entry to the system call that makes the next
// step, so the product needs no hook for it.

#include "tests/support/BuiltClockLibrary.h"
#include "tests/support/CaseName.h"
#include "tests/support/Emulator.h"
#include "tests/support/Strace.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QByteArray kPis7 = "12012345672", kPis8 = "12345678900";
constexpr int kEarlier = 5, kNew = 4, kOf8 = 3; // markings of each collection

// Where a run is killed: on entry to its first call of syscall whose first
// path is one of paths, or to its first call of syscall at all (no paths).
struct KillPoint {
    const char *syscall; // none: the run is not killed
    QStringList paths;   // "@name": the folder's file, as the collector names it; else as the library does
};

// The NSRs of each PIS in a batidas.txt's marking lines.
QMap<QByteArray, QList<quint64>> markingsByPis(const QByteArray &file)
{
    QMap<QByteArray, QList<quint64>> found;
    for (const QByteArray &line : file.split('\n'))
        if (line.size() >= 34 && line[9] == '3')
            found[line.mid(23, 11)].append(line.left(9).toULongLong());
    return found;
}

// The lines that end a run, in either wording.
qsizetype endLines(const QByteArray &log)
{
    static const QRegularExpression end(QStringLiteral("Fim: (status|c\u00f3digo de sa\u00edda) \\d+\r\n"));
    return QString::fromLatin1(log).count(end);
}

// Public: the cases of a table prepare the clock through it.
class CollectorSteps : public ::testing::Test {
public:
    TestFolder suite, data7, data8;
    std::unique_ptr<Emulator> clock7, clock8;
    QMap<QByteArray, QList<quint64>> hostGot; // by PIS, from batidas.txt after each status 0

    void SetUp() override
    {
        if (!strace::runsHere())
            GTEST_SKIP() << "strace is not installed, cannot inject, or may not trace here";
        for (const char *file : {"RecKronodex", "libKronodex.so"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KRONODEX_BIN_DIR "/") + file, suite.file(file)));
        clock7 = startClock(data7, kPis7, "Config007.ini");
    }
    std::unique_ptr<Emulator> startClock(const TestFolder &data, const QByteArray &pis, const QString &settings)
    {
        auto clock = std::make_unique<Emulator>(data.file("relogio"));
        suite.write(settings, "127.0.0.1\r\n\r\n" + clock->port() + "\r\n");
        EXPECT_EQ(builtClockLibrary().cadastroFuncionario("127.0.0.1", clock->port(), "I", pis, "Nome", "00000001"),
                  13);
        return clock;
    }
    QString path(const QString &name) const { return suite.file(name); }
    void stopClock() { clock7->stop(); }
    // The clock lets go of all it holds, collected elsewhere.
    void collectEverything()
    {
        EXPECT_EQ(builtClockLibrary().coletaMarcacao("127.0.0.1", clock7->port(),
                                                     data7.file("elsewhere.txt").toLocal8Bit(), "N"),
                  7);
    }
    // strace's arguments that kill a run on entry to the system call of killed.
    QStringList killedAt(const KillPoint &killed) const
    {
        QStringList arguments{QStringLiteral("-f"), QStringLiteral("-o"), data7.file("trace.txt")};
        for (const QString &name : killed.paths)
            arguments << QStringLiteral("-P") << (name.startsWith(QLatin1Char('@')) ? suite.file(name.mid(1)) : name);
        return arguments << QStringLiteral("-e") << QStringLiteral("trace=%1").arg(QLatin1String(killed.syscall))
                         << QStringLiteral("-e")
                         << QStringLiteral("inject=%1:signal=SIGKILL:when=1").arg(QLatin1String(killed.syscall));
    }
    // RecKronodex equipment as the host starts it, under strace with
    // straceArguments: the exit status, -1 when it was killed. The host reads
    // batidas.txt after a status 0.
    int run(const char *equipment, const QStringList &straceArguments = {})
    {
        const QStringList program{suite.file("RecKronodex"), QString::fromLatin1(equipment)};
        QProcess process;
        if (straceArguments.isEmpty())
            process.start(program.first(), program.mid(1));
        else
            process.start(QStringLiteral("strace"), straceArguments + program);
        EXPECT_TRUE(process.waitForFinished(60000));
        if (process.exitStatus() != QProcess::NormalExit)
            return -1;
        const int status = process.exitCode();
        if (status == 0) {
            const auto got = markingsByPis(suite.read("batidas.txt"));
            for (auto pis = got.cbegin(); pis != got.cend(); ++pis)
                hostGot[pis.key()] += pis.value();
        }
        return status;
    }
    // Each NSR of first up to first + count - 1, once.
    static QList<quint64> range(quint64 first, int count)
    {
        QList<quint64> nsrs;
        for (int at = 0; at < count; ++at)
            nsrs.append(first + quint64(at));
        return nsrs;
    }
    bool matches(const QString &pattern) const
    {
        return !QDir(suite.path()).entryList({pattern}, QDir::AllEntries).isEmpty();
    }
};

struct StepCase {
    const char *name;            // the step of ARCHITECTURE.md's table the run is killed right after
    bool earlierRunOf8Killed;    // the folder holds what a run of 8 killed after its call left
    KillPoint nextStep;          // the kill: on entry to the next step's call
    QStringList present, absent; // the folder as the step leaves it (wildcards allowed)
    bool endLineWritten;         // the log's last line is in before the kill
    bool lostToTheHost;          // the new markings never reach a batidas.txt read after status 0
};
KRONODEX_NAMED_CASE(StepCase)

class CollectorStepKills : public CollectorSteps, public ::testing::WithParamInterface<StepCase> {};

} // namespace

// An earlier run of 7 ended with status 0 (and, in some cases, a run of 8 was
// killed after its call); a run of 7 with new markings is killed right after
// one step; the next run of 7 ends with status 0. A host that reads
// batidas.txt after each status 0 gets each marking once, from runs of its own
// clock, and the folder keeps nothing of the runs but the list of what a host
// has had and the lock.
TEST_P(CollectorStepKills, theFolderIsAsTheTableSaysAndTheNextRunHandsEveryMarkingOver)
{
    const StepCase &step = GetParam();
    ASSERT_TRUE(clock7->punch(kPis7, {}, kEarlier));
    ASSERT_EQ(run("7"), 0);
    if (step.earlierRunOf8Killed) {
        clock8 = startClock(data8, kPis8, "Config008.ini");
        ASSERT_TRUE(clock8->punch(kPis8, {}, kOf8));
        ASSERT_EQ(run("8", killedAt({"rename", {"@batidas.txt"}})), -1);
        ASSERT_TRUE(suite.exists("coleta008.andamento"));
    }
    ASSERT_TRUE(clock7->punch(kPis7, {}, kNew));
    const qsizetype endsBefore = endLines(suite.read("RecKronodex.log"));

    const int killed = run("7", step.nextStep.syscall ? killedAt(step.nextStep) : QStringList());
    ASSERT_EQ(killed, step.nextStep.syscall ? -1 : 0) << "the run was not killed where the step ends";
    const std::string entries = suite.entries().join(' ').toStdString();
    for (const QString &name : step.present)
        EXPECT_TRUE(matches(name)) << name.toStdString() << " missing after the step: " << entries;
    for (const QString &name : step.absent)
        EXPECT_FALSE(matches(name)) << name.toStdString() << " there after the step: " << entries;
    EXPECT_EQ(endLines(suite.read("RecKronodex.log")) - endsBefore, step.endLineWritten ? 1 : 0)
        << suite.read("RecKronodex.log").toStdString();

    ASSERT_EQ(run("7"), 0);
    // Handing nothing over, a run leaves batidas.txt empty, never missing.
    EXPECT_TRUE(QFileInfo(path("batidas.txt")).isFile());
    QList<quint64> expected = range(2, kEarlier); // NSR 1 is the employee's registration
    if (!step.lostToTheHost)
        expected += range(2 + kEarlier, kNew);
    EXPECT_EQ(hostGot.value(kPis7), expected);
    EXPECT_FALSE(hostGot.contains(kPis8)) << "a run of 7 handed over markings of 8";
    for (const QString &name : {QStringLiteral("coleta007.andamento"), QStringLiteral("batidas007.pendentes*"),
                                QStringLiteral("*.tmp"), QStringLiteral("*.part")})
        EXPECT_FALSE(matches(name)) << name.toStdString() << " left: " << suite.entries().join(' ').toStdString();
    // What a host has had: the list a hand-over wrote, until the next run renames it.
    EXPECT_TRUE(suite.exists("batidas007.entregues.novo") || suite.exists("batidas007.entregues"));

    if (step.earlierRunOf8Killed) { // what 8's run left waited for 8's next run
        EXPECT_FALSE(suite.exists("coleta008.andamento"));
        ASSERT_EQ(run("8"), 0);
        EXPECT_EQ(hostGot.value(kPis8), range(2, kOf8));
        EXPECT_FALSE(matches(QStringLiteral("batidas008.pendentes*")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CollectorStepKills,
    ::testing::Values(
        // An earlier status-0 run left batidas.txt and batidas007.entregues.novo.
        StepCase{"theLock",
                 false,
                 {"rename", {"@batidas007.entregues.novo"}},
                 {"coleta.lock", "batidas.txt", "batidas007.entregues.novo"},
                 {"batidas007.entregues", "coleta007.andamento"},
                 false,
                 false},
        StepCase{"settingAsideWhatEarlierRunsLeft",
                 false,
                 {"unlink", {"@batidas.txt"}},
                 {"batidas007.entregues", "batidas.txt"},
                 {"batidas007.entregues.novo", "coleta007.andamento"},
                 false,
                 false},
        StepCase{"removingTheHostsFile",
                 false,
                 {"rename", {"@coleta007.andamento.tmp"}},
                 {},
                 {"batidas.txt", "coleta007.andamento"},
                 false,
                 false},
        // Killed in the call, its work file open, as it asks the clock (the run's first send).
        StepCase{"theRecord",
                 false,
                 {"sendto", {}},
                 {"coleta007.andamento", "batidas.txt.*.part"},
                 {"batidas.txt"},
                 false,
                 false},
        StepCase{"aCall",
                 false,
                 {"rename", {"@batidas.txt"}},
                 {"coleta007.andamento", "batidas.txt"},
                 {"batidas007.pendentes", "*.part"},
                 false,
                 false},
        StepCase{"aSetAside",
                 false,
                 {"openat", {"@batidas.tmp"}},
                 {"coleta007.andamento", "batidas007.pendentes"},
                 {"batidas.txt", "batidas.tmp"},
                 false,
                 false},
        StepCase{"theMerge",
                 false,
                 {"rename", {"@batidas007.entregues.novo.tmp"}},
                 {"coleta007.andamento", "batidas007.pendentes", "batidas.tmp", "batidas007.entregues.novo.tmp"},
                 {"batidas.txt", "batidas007.entregues.novo"},
                 false,
                 false},
        StepCase{"theList",
                 false,
                 {"rename", {"@batidas.tmp"}},
                 {"coleta007.andamento", "batidas007.pendentes", "batidas.tmp", "batidas007.entregues.novo"},
                 {"batidas.txt"},
                 false,
                 false},
        StepCase{"theCommit",
                 false,
                 {"unlink", {"@batidas007.pendentes"}},
                 {"coleta007.andamento", "batidas007.pendentes", "batidas.txt", "batidas007.entregues.novo"},
                 {"batidas.tmp"},
                 false,
                 false},
        StepCase{"removingWhatWasSetAside",
                 false,
                 {"unlink", {"@coleta007.andamento"}},
                 {"coleta007.andamento", "batidas.txt", "batidas007.entregues.novo"},
                 {"batidas007.pendentes*"},
                 true,
                 false},
        // The one instant a host that reads only after status 0 loses: the
        // process's own end, with nothing of the run left to do.
        StepCase{"removingTheRecord",
                 false,
                 {"exit_group", {}},
                 {"batidas.txt", "batidas007.entregues.novo"},
                 {"coleta007.andamento"},
                 true,
                 true},
        StepCase{"theEnd",
                 false,
                 {nullptr, {}},
                 {"batidas.txt", "batidas007.entregues.novo"},
                 {"coleta007.andamento", "batidas007.pendentes*"},
                 true,
                 false},
        // A run of 8 was killed after its call: its record and its batidas.txt wait.
        StepCase{"theLockOverAKilledRunOf8",
                 true,
                 {"rename", {"@batidas.txt"}},
                 {"coleta008.andamento", "batidas.txt"},
                 {"batidas008.pendentes"},
                 false,
                 false},
        StepCase{"settingAsideTheFileOf8",
                 true,
                 {"unlink", {"@coleta008.andamento"}},
                 {"coleta008.andamento", "batidas008.pendentes"},
                 {"batidas.txt"},
                 false,
                 false},
        StepCase{"settingAsideWhatARunOf8Left",
                 true,
                 {"rename", {"@coleta007.andamento.tmp"}},
                 {"batidas008.pendentes"},
                 {"coleta008.andamento", "batidas.txt", "coleta007.andamento"},
                 false,
                 false}),
    CaseName());

// Traced: each file the run or the library makes is on disk, and then its
// rename, before anything counts on it: the record before the clock is asked,
// the library's file before the clock hears its confirmation, batidas.txt
// before what was set aside goes, and the record goes last.
TEST_F(CollectorSteps, eachFileIsOnDiskBeforeTheStepThatCountsOnIt)
{
    ASSERT_TRUE(clock7->punch(kPis7, {}, kNew));
    const QString trace = data7.file("trace.txt");
    ASSERT_EQ(run("7", {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-o"), trace, QStringLiteral("-e"),
                        QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,sendto,"
                                       "sendmsg,exit_group")}),
              0);
    EXPECT_EQ(hostGot.value(kPis7), range(2, kNew));
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QString folder = QRegularExpression::escape(QDir(suite.path()).canonicalPath());
    // The first line from after matching pattern (with the folder's path for %1), or -1.
    const auto find = [&](const QString &pattern, qsizetype after = -1) -> qsizetype {
        const QRegularExpression expression(pattern.arg(folder));
        for (qsizetype at = std::max<qsizetype>(after + 1, 0); at < lines.size(); ++at)
            if (expression.match(lines[at]).hasMatch())
                return at;
        return -1;
    };
    const QString synced = QStringLiteral("f(data)?sync\\(\\d+<%1/%2>\\) = 0");
    const QString folderSynced = QStringLiteral("fsync\\(\\d+<%1>\\) = 0");
    const auto sends = [&] {
        QList<qsizetype> at;
        for (qsizetype line = 0; line < lines.size(); ++line)
            if (lines[line].contains(QLatin1String(" sendto(")) || lines[line].contains(QLatin1String(" sendmsg(")))
                at.append(line);
        return at;
    }();
    ASSERT_GE(sends.size(), 2) << "the request and the confirmation";

    // A chain of lines, each after the one before.
    const auto inOrder = [&](const char *what, const QList<qsizetype> &chain) {
        for (qsizetype link = 0; link < chain.size(); ++link) {
            EXPECT_GE(chain[link], 0) << what << ": step " << link << " never happened";
            if (link > 0) {
                EXPECT_GT(chain[link], chain[link - 1]) << what << ": step " << link << " came too soon";
            }
        }
    };
    const qsizetype recordRenamed = find(QStringLiteral("rename(at2?)?\\(.*\"%1/coleta007\\.andamento\\.tmp\""));
    inOrder("the record", {find(synced.arg(QStringLiteral("%1"), QStringLiteral("coleta007\\.andamento\\.tmp"))),
                           recordRenamed, find(folderSynced, recordRenamed), sends.first()});
    const qsizetype partRenamed = find(QStringLiteral("rename(at2?)?\\(.*batidas\\.txt\\.[0-9-]+\\.part\""));
    inOrder("the library's file",
            {find(synced.arg(QStringLiteral("%1"), QStringLiteral("batidas\\.txt\\.[0-9-]+\\.part"))), partRenamed,
             find(folderSynced, partRenamed), sends.last()});
    const qsizetype handedOver = find(QStringLiteral("rename(at2?)?\\(.*\"%1/batidas\\.tmp\", .*\"%1/batidas\\.txt\""));
    const qsizetype recordGone = find(QStringLiteral("unlink(at)?\\(.*\"%1/coleta007\\.andamento\""));
    inOrder("batidas.txt", {find(synced.arg(QStringLiteral("%1"), QStringLiteral("batidas\\.tmp"))), handedOver,
                            find(folderSynced, handedOver),
                            find(QStringLiteral("unlink(at)?\\(.*\"%1/batidas007\\.pendentes\""), handedOver),
                            recordGone, find(QStringLiteral("exit_group\\(0\\)"), recordGone)});
    // Nothing set aside goes before batidas.txt holds it.
    EXPECT_GT(find(QStringLiteral("unlink(at)?\\(.*\"%1/batidas007\\.pendentes")), handedOver);
}

namespace {

struct EmptyCase {
    const char *name;
    int status;
    std::function<void(CollectorSteps &)> prepare; // the clock as the run finds it
};
KRONODEX_NAMED_CASE(EmptyCase)

class CollectorHandsNothingOver : public CollectorSteps, public ::testing::WithParamInterface<EmptyCase> {};

} // namespace

// A run that hands no marking over, failed or not, leaves the host an empty
// batidas.txt in place of the earlier one: never the earlier one, never none.
TEST_P(CollectorHandsNothingOver, andLeavesAnEmptyBatidas)
{
    GetParam().prepare(*this);
    suite.write("batidas.txt", "000000001316122026080012012345672\r\n"); // an earlier run's
    EXPECT_EQ(run("7"), GetParam().status);
    const QFileInfo markings(path("batidas.txt"));
    EXPECT_TRUE(markings.isFile()) << "no batidas.txt";
    EXPECT_EQ(markings.size(), 0);
    EXPECT_FALSE(suite.exists("coleta007.andamento"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CollectorHandsNothingOver,
    ::testing::Values(EmptyCase{"theClockNotListening", 1, [](CollectorSteps &steps) { steps.stopClock(); }},
                      EmptyCase{"nothingNew", 0, [](CollectorSteps &steps) { steps.collectEverything(); }},
                      EmptyCase{"noMarkingInWhatCame", 0, [](CollectorSteps &) {}}),
    CaseName());
