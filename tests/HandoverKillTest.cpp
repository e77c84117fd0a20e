// The real collector killed between the library's 7 and its exit, with runs of
// another equipment number in between: every marking of clock 7 reaches a
// status-0 batidas.txt of 7, and none reaches one of 8.

#include "shared/platform/ExclusiveLock.h"
#include "tests/support/BuiltClockLibrary.h"
#include "tests/support/Emulator.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TimeBounds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

const QByteArray kPisA = "12012345672", kPisB = "12345678900";

struct Clock {
    TestFolder data;
    std::unique_ptr<Emulator> emulator;
    QByteArray pis;
};

class CollectorRuns : public ::testing::Test {
protected:
    TestFolder suite;

    void SetUp() override
    {
        for (const char *file : {"RecKronodex", "libKronodex.so"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KRONODEX_BIN_DIR "/") + file, suite.file(file)));
    }
    void startClock(Clock &clock, const QByteArray &pis, const QString &settings)
    {
        clock.emulator = std::make_unique<Emulator>(clock.data.file("relogio"));
        clock.pis = pis;
        suite.write(settings, "127.0.0.1\r\n\r\n" + clock.emulator->port() + "\r\n");
        ClockLibrary &library = builtClockLibrary();
        ASSERT_EQ(library.cadastroFuncionario("127.0.0.1", clock.emulator->port(), "I", pis, "Nome", "00000001"), 13);
    }
    // RecKronodex equipment, as the host starts it, to its end.
    int collect(const QString &equipment, const QStringList &prefix = {})
    {
        QProcess run;
        const QStringList arguments = prefix + QStringList{suite.file("RecKronodex"), equipment};
        run.start(arguments.first(), arguments.mid(1));
        EXPECT_TRUE(run.waitForFinished(120000));
        return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }
};

// The PIS of each marking line of a batidas.txt, by NSR.
QMultiMap<QByteArray, quint64> markingsByPis(const QByteArray &file)
{
    QMultiMap<QByteArray, quint64> found;
    for (const QByteArray &line : file.split('\n'))
        if (line.size() >= 34 && line[9] == '3')
            found.insert(line.mid(23, 11), line.left(9).toULongLong());
    return found;
}

// Stops the process and waits until it stands still (or has ended): true
// when it is stopped.
bool stopped(pid_t pid)
{
    ::kill(pid, SIGSTOP);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype state = line.lastIndexOf(')') + 2; // the state follows the command's name
        if (state < line.size() && line[state] == 'T')
            return true;
        if (state < line.size() && (line[state] == 'Z' || line[state] == 'X'))
            return false;
        QThread::usleep(200);
    }
    return false;
}

} // namespace

// The collector built to show its outcome for KRONODEX_TEST_OUTCOME_MS
// instead of two seconds: each step of a run's end comes sooner, and kills at
// random still land in each of them.
class CollectorKills : public CollectorRuns, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        CollectorRuns::SetUp();
        QFile::remove(suite.file("RecKronodex"));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(KRONODEX_BIN_DIR "/quick-outcome/RecKronodex"), suite.file("RecKronodex")));
    }
};

// Runs of two clocks in one folder, killed at random once the clock has let
// go of the markings (the hand-over, the outcome's pause, the last step), with
// new markings between, and with the library's confirmations
// reaching the clock or never: a host that reads batidas.txt only after a run
// that ended with status 0 gets every marking of each clock once, from runs of
// its own number.
TEST_P(CollectorKills, killedAtRandomAfterTheLibrarysSevenEveryMarkingComesOnce)
{
    const bool confirmationsLost = GetParam();
    Clock a, b;
    startClock(a, kPisA, "Config007.ini");
    startClock(b, kPisB, "Config008.ini");
    if (confirmationsLost) {
        a.emulator->restart({QStringLiteral("--lose-confirmations")});
        b.emulator->restart({QStringLiteral("--lose-confirmations")});
    }
    std::mt19937 random(confirmationsLost ? 20261218 : 20261217);
    QMap<QByteArray, quint64> punched;
    QMap<QByteArray, QMultiMap<quint64, QByteArray>> received; // by PIS, the NSRs and the run's number
    int kills = 0, lastInstants = 0;
    const auto hostReads = [&](const char *equipment) {
        const auto markings = markingsByPis(suite.read("batidas.txt"));
        for (auto marking = markings.cbegin(); marking != markings.cend(); ++marking)
            received[marking.key()].insert(marking.value(), equipment);
    };
    // A run of equipment past its last line and its record's removal.
    const auto inItsLastInstant = [&](const char *equipment) {
        const QByteArray log = suite.read("RecKronodex.log"), subject = "equipamento " + QByteArray(equipment) + ": ";
        return !suite.exists(QStringLiteral("coleta%1.andamento").arg(QLatin1String(equipment))) &&
               log.lastIndexOf(subject + "Fim: c") > log.lastIndexOf(subject + "In\xed"
                                                                               "cio da coleta");
    };
    // A run of equipment, killed at random once its clock let go of the markings.
    const auto runPerhapsKilled = [&](Clock &clock, const char *equipment) {
        // The clock has let go once it was asked to confirm, whether or not the confirmation arrives.
        const QString sent = confirmationsLost ? QStringLiteral("confirmação perdida")
                                               : QStringLiteral("coletaMarcacao -> 7");
        const int before = int(clock.emulator->log().count(sent));
        QProcess run;
        run.start(suite.file("RecKronodex"), {QString::fromLatin1(equipment)});
        ASSERT_TRUE(run.waitForStarted());
        ASSERT_TRUE(clock.emulator->waitForLog(sent, before + 1, 60000));
        QThread::msleep(std::uniform_int_distribution<unsigned>(0, KRONODEX_TEST_OUTCOME_MS + 600)(random));
        // Killed wherever it stands, but for the run's last instant: once its
        // record is gone it has reported, and a kill between that and its end
        // is the one no run can answer for (the step table's last row). A
        // millisecond on a quiet machine, it can last many on a busy one.
        const pid_t pid = pid_t(run.processId());
        if (run.state() == QProcess::Running && stopped(pid)) {
            if (inItsLastInstant(equipment)) {
                ++lastInstants;
            } else {
                ::kill(pid, SIGKILL);
                ++kills;
            }
            ::kill(pid, SIGCONT);
        }
        ASSERT_TRUE(run.waitForFinished(60000));
        if (run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0)
            hostReads(equipment);
    };

    for (int trial = 0; trial < 8; ++trial) {
        const int count = std::uniform_int_distribution<int>(200, 20000)(random);
        ASSERT_TRUE(a.emulator->punch(kPisA, {}, count));
        punched[kPisA] += quint64(count);
        runPerhapsKilled(a, "007");
        ASSERT_TRUE(b.emulator->punch(kPisB, {}, 50));
        punched[kPisB] += 50;
        if (trial % 2 == 1) {
            runPerhapsKilled(b, "008");
        } else {
            ASSERT_EQ(collect("8"), 0);
            hostReads("008");
        }
    }
    for (const char *equipment : {"007", "008"}) { // a last run of each, for what the kills left
        ASSERT_EQ(collect(QString::fromLatin1(equipment)), 0);
        hostReads(equipment);
    }

    EXPECT_GT(kills, 0);
    RecordProperty("runs_stopped_in_their_last_instant", lastInstants);
    for (const QByteArray &pis : {kPisA, kPisB}) {
        SCOPED_TRACE(pis.toStdString());
        const QByteArray own = pis == kPisA ? "007" : "008";
        int lost = 0, repeated = 0, elsewhere = 0;
        for (quint64 nsr = 2; nsr < punched[pis] + 2; ++nsr) { // NSR 1 is the employee's registration
            const QList<QByteArray> runs = received[pis].values(nsr);
            lost += runs.isEmpty();
            repeated += runs.size() > 1;
            elsewhere += int(runs.count() - runs.count(own));
        }
        EXPECT_EQ(lost, 0) << "of " << punched[pis] << " markings; runs killed: " << kills;
        EXPECT_EQ(repeated, 0) << "of " << punched[pis] << " markings; runs killed: " << kills;
        EXPECT_EQ(elsewhere, 0) << "handed over by a run of the other clock";
    }
}

INSTANTIATE_TEST_SUITE_P(Confirmations, CollectorKills, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("lost") : std::string("kept");
                         });

// A lock file that another user created (read-only to us) blocks nobody: the
// next user's run collects.
TEST_F(CollectorRuns, theLockFileOfAnotherUserIsTakenAllTheSame)
{
    Clock a;
    startClock(a, kPisA, "Config007.ini");
    ASSERT_TRUE(a.emulator->punch(kPisA, {}, 5));
    suite.write("coleta.lock", "");
    ASSERT_EQ(::chmod(QFile::encodeName(suite.file("coleta.lock")).constData(), 0444), 0);
    QStringList asAnotherUser;
    if (::geteuid() == 0) { // root may write anything: the run goes as nobody
        ASSERT_EQ(::chmod(QFile::encodeName(suite.path()).constData(), 0777), 0);
        asAnotherUser = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    }
    EXPECT_EQ(collect("7", asAnotherUser), 0);
    EXPECT_EQ(markingsByPis(suite.read("batidas.txt")).size(), 5);
}

// A clock library that never returns ends the run all the same (here after
// 3 s, 10 minutes in the program the host runs): status 1, its reason on
// standard error and in the log, the lock let go; what it wrote whole is
// handed over by the next run, and its cut line is not.
TEST_F(CollectorRuns, aLibraryThatNeverReturnsEndsTheRun)
{
    const QString hanging = QStringLiteral(KRONODEX_BIN_DIR "/hanging/");
    for (const char *file : {"RecKronodex", "libKronodex.so"}) {
        QFile::remove(suite.file(file));
        ASSERT_TRUE(QFile::copy(hanging + file, suite.file(file)));
    }
    suite.write("Config007.ini", "127.0.0.1\r\n\r\n1\r\n");
    QProcess run;
    QElapsedTimer took;
    took.start();
    run.start(suite.file("RecKronodex"), {QStringLiteral("7")});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_LT(took.elapsed(), atMostMs(1000 + 3000 + 10000, 16000)); // the bound, then the box that closes after 10 s
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(
        run.readAllStandardError().contains("RecKronodex: A biblioteca do rel\xc3\xb3gio n\xc3\xa3o respondeu"));
    EXPECT_TRUE(suite.read("RecKronodex.log").contains("n\xe3o respondeu"));

    for (const char *file : {"RecKronodex", "libKronodex.so"}) {
        QFile::remove(suite.file(file));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KRONODEX_BIN_DIR "/") + file, suite.file(file)));
    }
    Clock a;
    startClock(a, kPisA, "Config007.ini");
    ASSERT_TRUE(a.emulator->punch(kPisA, {}, 3));
    EXPECT_EQ(collect("7"), 0);
    const QByteArray handed = suite.read("batidas.txt");
    // In NSR order: this stand-in numbers its markings past the clock's.
    EXPECT_TRUE(handed.endsWith("000000900316122026080012012345672\r\n000000901316122026080112012345672\r\n"));
    EXPECT_FALSE(handed.contains("000000902"));
    EXPECT_EQ(markingsByPis(handed).size(), 5);
}

// After the run's last change of the folder, the process ends at once: a kill
// can fall in no window where the host would see no status 0 while the next
// run starts over. Traced with strace, also while another process holds the log.
TEST_F(CollectorRuns, theLastStepIsTheProcesssLastAct)
{
    QProcess probe;
    probe.start(QStringLiteral("strace"), {QStringLiteral("-V")});
    if (!probe.waitForFinished() || probe.exitCode() != 0)
        GTEST_SKIP() << "strace is not installed";
    Clock a;
    startClock(a, kPisA, "Config007.ini");
    for (const bool logHeld : {false, true}) {
        SCOPED_TRACE(logHeld ? "the log held by another process" : "the log free");
        // The gap's best of a few runs: one may lose the processor there to
        // other tests, while a wait of the program's own shows in every run.
        constexpr int kRuns = 6;
        double shortestGap = 1e9;
        QByteArray shortestLines;
        for (int runs = 0; runs < kRuns && shortestGap >= 0.001; ++runs) {
            ASSERT_TRUE(a.emulator->punch(kPisA, {}, 20));
            std::unique_ptr<ExclusiveLock> otherLogWriter;
            if (logHeld)
                otherLogWriter = ExclusiveLock::tryTake(suite.file("RecKronodex.log.lck"));
            const QString trace = suite.file("trace.txt");
            EXPECT_EQ(collect("7", {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-ttt"),
                                    QStringLiteral("-e"),
                                    QStringLiteral("trace=unlink,unlinkat,rename,renameat,renameat2,write,"
                                                   "openat,ftruncate,exit_group"),
                                    QStringLiteral("-o"), trace}),
                      0);
            otherLogWriter.reset();
            const QByteArrayList lines = suite.read("trace.txt").split('\n');
            qsizetype last = -1, end = -1;
            for (qsizetype at = 0; at < lines.size(); ++at) {
                if (lines[at].contains("coleta007.andamento\"") && lines[at].contains("unlink"))
                    last = at;
                // "exit_group(0 <unfinished ...>" where another thread's call shows in between
                if (lines[at].contains("exit_group(0"))
                    end = at;
            }
            ASSERT_GE(last, 0) << "the record was never removed";
            ASSERT_GT(end, last);
            const auto timeOf = [](const QByteArray &line) { return line.split(' ').value(2).toDouble(); };
            if (const double gap = timeOf(lines[end]) - timeOf(lines[last]); gap < shortestGap) {
                shortestGap = gap;
                shortestLines = lines[last] + "\n" + lines[end];
            }
            for (qsizetype at = last + 1; at < end; ++at)
                EXPECT_FALSE(lines[at].contains("unlink") || lines[at].contains("rename") ||
                             lines[at].contains("O_CREAT") || lines[at].contains("ftruncate") ||
                             lines[at].contains(" write("))
                    << lines[at].toStdString();
            EXPECT_TRUE(suite.read("RecKronodex.log")
                            .endsWith("Fim: c\xf3"
                                      "digo de sa\xed"
                                      "da 0\r\n"));
            QFile::remove(trace);
        }
        EXPECT_LT(shortestGap, 0.001) << shortestLines.toStdString();
    }
}

namespace {

// A file system of its own, of size megabytes, mounted over folder for as long as it lives.
class SmallDisk {
public:
    SmallDisk(const QString &folder, int megabytes) : m_folder(folder)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1m").arg(megabytes), QStringLiteral("tmpfs"), folder});
        m_mounted = mount.waitForFinished() && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
    bool mounted() const { return m_mounted; }
    bool grow(int megabytes)
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,size=%1m").arg(megabytes), m_folder}) ==
               0;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

// A large collection left by a killed run takes no space to set aside, so it
// stops no run of another clock; a run that cannot write says the disk is
// full; once space returns, every marking reaches its own clock's status-0 file.
TEST(CollectorDiskSlow, aFullDiskStopsNoOtherClockAndLosesNothing)
{
    TestFolder place;
    const QString suitePath = place.file("suite");
    ASSERT_TRUE(QDir().mkpath(suitePath));
    const QStringList programs{QStringLiteral("RecKronodex"), QStringLiteral("libKronodex.so")};
    qint64 programBytes = 0;
    for (const QString &file : programs)
        programBytes += QFileInfo(QStringLiteral(KRONODEX_BIN_DIR "/") + file).size();
    const int programMegabytes = int(programBytes >> 20) + 1;
    // Beside the programs, room for clock 7's collection (3.6 MB) but not for two copies of it.
    SmallDisk disk(suitePath, programMegabytes + 6);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    const QString suite = suitePath + QLatin1Char('/');
    for (const QString &file : programs)
        ASSERT_TRUE(QFile::copy(QStringLiteral(KRONODEX_BIN_DIR "/") + file, suite + file));
    ClockLibrary &library = builtClockLibrary();
    TestFolder dataA, dataB;
    Emulator a(dataA.file("relogio")), b(dataB.file("relogio"));
    for (const auto &[emulator, pis, settings] :
         {std::tuple{&a, kPisA, "Config007.ini"}, std::tuple{&b, kPisB, "Config008.ini"}}) {
        QFile file(suite + settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("127.0.0.1\r\n\r\n" + emulator->port() + "\r\n");
        ASSERT_EQ(library.cadastroFuncionario("127.0.0.1", emulator->port(), "I", pis, "Nome", "00000001"), 13);
    }
    constexpr int kMarkingsA = 100000; // 3.6 MB of AFD
    ASSERT_TRUE(a.punch(kPisA, {}, kMarkingsA));
    ASSERT_TRUE(b.punch(kPisB, {}, 50));
    const auto run = [&](const char *equipment, QByteArray *errors = nullptr) {
        QProcess process;
        process.start(suite + "RecKronodex", {QString::fromLatin1(equipment)});
        EXPECT_TRUE(process.waitForFinished(120000));
        if (errors)
            *errors = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    const auto read = [&](const QString &name) {
        QFile file(suite + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // Clock 7's run killed once the clock has let go of its markings, before it could hand them over.
    QProcess killed;
    killed.start(suite + "RecKronodex", {QStringLiteral("7")});
    ASSERT_TRUE(a.waitForLog(QStringLiteral("coletaMarcacao -> 7"), 1, 60000));
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished());

    EXPECT_EQ(run("8"), 0);
    EXPECT_EQ(markingsByPis(read("batidas.txt")).count(kPisB), 50);

    // The disk full: clock 7's hand-over cannot be written.
    {
        QFile filler(suite + "filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    QByteArray errors;
    EXPECT_EQ(run("7", &errors), 2);
    EXPECT_TRUE(errors.contains("n\xc3\xa3o h\xc3\xa1 espa\xc3\xa7o no disco")) << errors.toStdString();
    EXPECT_TRUE(read("RecKronodex.log").contains("n\xe3o h\xe1 espa\xe7o no disco"));

    // Space returns: the filler goes, and the disk grows by what the hand-over needs.
    ASSERT_TRUE(QFile::remove(suite + "filler"));
    ASSERT_TRUE(disk.grow(programMegabytes + 12));
    EXPECT_EQ(run("7", &errors), 0) << errors.toStdString();
    const auto markings = markingsByPis(read("batidas.txt"));
    EXPECT_EQ(markings.count(kPisA), kMarkingsA);
    const QList<quint64> nsrs = markings.values(kPisA);
    EXPECT_EQ(QSet<quint64>(nsrs.begin(), nsrs.end()).size(), kMarkingsA); // each once
    EXPECT_EQ(markings.count(kPisB), 0);
}
