// The collection run without its window: what it tells the window, and the
// order of its last acts.

#include "collector/CollectionOutcome.h"
#include "collector/CollectionRun.h"
#include "shared/EquipmentSettings.h"
#include "shared/RunLog.h"
#include "tests/support/CaseName.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/ScriptedClock.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Kind = CollectionRun::Outcome::Kind;

const QByteArray kMarking = "000000002316122026080012012345672";

class Run : public ::testing::Test {
protected:
    TestFolder folder;
    ScriptedClock clock;
    RecordedPauses pauses;
    EquipmentSettings settings;
    RunLog log;
    CurrentDirectory restoredAfterwards;
    std::optional<int> ended; // the status the run ended the process with
    QStringList atTheEnd;     // the folder as the process ended
    QStringList shown;        // what the window was given to show meanwhile

    void SetUp() override
    {
        settings.Caminho = folder.path();
        settings.NumEquip = "007";
        settings.IP = "10.1.1.7";
        QDir::setCurrent(folder.path());
        log.open(folder.path(), QStringLiteral("RecKronodex"), QStringLiteral("equipamento 007"));
    }

    CollectionRun::Outcome collectAndFinish(std::chrono::milliseconds bound = CollectionRun::kCallBound)
    {
        return collectAndFinishWith(clock, bound);
    }
    CollectionRun::Outcome collectAndFinishWith(ClockLibrary &library, std::chrono::milliseconds bound)
    {
        CollectionRun run(settings, "007", library, log, CollectionRun::Options{pauses.function(), bound, [&](int s) {
                                                                                    ended = s;
                                                                                    atTheEnd = folder.entries();
                                                                                }});
        const CollectionRun::Outcome outcome = run.collect([&](const QString &text) { shown.append(text); });
        run.finish(outcome.exitStatus());
        return outcome;
    }
};

struct OutcomeCase {
    const char *name;
    QList<std::int32_t> codes;
    bool writes; // a marking into batidas.txt at each call
    Kind kind;
    ExitStatus status;
    qint64 handedOver;
    QString text;
};

KRONODEX_NAMED_CASE(OutcomeCase)

class Outcomes : public Run, public ::testing::WithParamInterface<OutcomeCase> {};

} // namespace

TEST_P(Outcomes, whatTheRunTellsTheWindow)
{
    const OutcomeCase &c = GetParam();
    clock.codes = c.codes;
    clock.fallbackCode = 4;
    if (c.writes)
        clock.duringCall = [&] { folder.write("batidas.txt", kMarking + "\r\n"); };
    const CollectionRun::Outcome outcome = collectAndFinish();
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.exitStatus(), c.status);
    EXPECT_EQ(outcome.handedOver, c.handedOver);
    EXPECT_EQ(outcome.statusText(), c.text);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Recebendo Marcações")});
    EXPECT_EQ(ended, std::optional<int>(exitCode(c.status)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Outcomes,
    ::testing::Values(
        OutcomeCase{
            "received", {7}, true, Kind::Collected, ExitStatus::kCollected, 1, QStringLiteral("Recebido com sucesso")},
        OutcomeCase{"nothingToCollect",
                    {8},
                    false,
                    Kind::Collected,
                    ExitStatus::kCollected,
                    0,
                    QStringLiteral("Não existem marcações a serem coletadas")},
        OutcomeCase{"anEightWithMarkingsIsReceived",
                    {8},
                    true,
                    Kind::Collected,
                    ExitStatus::kCollected,
                    1,
                    QStringLiteral("Recebido com sucesso")},
        OutcomeCase{"sixFailures",
                    {},
                    false,
                    Kind::NotDelivered,
                    ExitStatus::kCollectionFailed,
                    0,
                    QStringLiteral("Relógio Desconectado")},
        OutcomeCase{"aCodeOutsideTheTableShowsNothing",
                    {99, 99, 99, 99, 99, 99},
                    false,
                    Kind::NotDelivered,
                    ExitStatus::kCollectionFailed,
                    0,
                    QString()}),
    CaseName());

// The log's last line, then the record goes, then the process ends: nothing
// of the run is left to happen after its last step.
TEST_F(Run, theLastStepComesAfterTheLogsLastLineAndJustBeforeTheEnd)
{
    clock.codes = {7};
    clock.duringCall = [&] { folder.write("batidas.txt", kMarking + "\r\n"); };
    collectAndFinish();
    ASSERT_EQ(ended, std::optional<int>(exitCode(ExitStatus::kCollected)));
    EXPECT_FALSE(atTheEnd.contains(QStringLiteral("coleta007.andamento")));
    EXPECT_FALSE(atTheEnd.contains(QStringLiteral("batidas007.pendentes")));
    EXPECT_TRUE(folder.read("RecKronodex.log").endsWith("Fim: status 0\r\n"));
    EXPECT_EQ(folder.read("batidas.txt"), kMarking + "\r\n");
    const QByteArray logged = folder.read("RecKronodex.log");
    EXPECT_TRUE(logged.contains("Tentativa 1 de 6: c\xf3"
                                "digo 7 (Recebido com sucesso), "))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(" s, batidas.txt gravado pela biblioteca\r\n")) << logged.toStdString();
}

// A call that never returns: the run ends without it, and keeps the record,
// as the library may still write for this number.
TEST_F(Run, aCallThatNeverReturnsEndsTheRunAndKeepsTheRecord)
{
    // Left running past the test: all it touches lives as long as the process.
    static std::atomic<bool> release{false};
    static ScriptedClock hanging;
    hanging.duringCall = [] {
        while (!release)
            QThread::msleep(5);
    };
    const CollectionRun::Outcome outcome = collectAndFinishWith(hanging, std::chrono::milliseconds(100));
    EXPECT_EQ(outcome.kind, Kind::Abandoned);
    EXPECT_EQ(ended, std::optional<int>(exitCode(ExitStatus::kCollectionFailed)));
    EXPECT_TRUE(atTheEnd.contains(QStringLiteral("coleta007.andamento")));
    EXPECT_TRUE(
        folder.read("RecKronodex.log").contains("Tentativa 1 de 6: a biblioteca do rel\xf3gio n\xe3o respondeu"));
    release = true;
}

// Another run holds the folder: nothing is touched, nothing is called.
TEST_F(Run, anotherRunInTheFolderTouchesNothing)
{
    folder.write("batidas.txt", kMarking + "\r\n");
    const auto other = ExclusiveLock::tryTake(folder.file("coleta.lock"));
    ASSERT_TRUE(other);
    const CollectionRun::Outcome outcome = collectAndFinish();
    EXPECT_EQ(outcome.kind, Kind::AnotherRunning);
    EXPECT_TRUE(clock.calls.isEmpty());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(folder.read("batidas.txt"), kMarking + "\r\n");
}
