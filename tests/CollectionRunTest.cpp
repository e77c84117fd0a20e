// The collection run without its window: its start, what it tells the
// window, and the order of its steps to the end.

#include "collector/CollectionOutcome.h"
#include "collector/CollectionRun.h"
#include "shared/platform/ExclusiveLock.h"
#include "tests/support/CaseName.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/ScriptedClock.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WholeRun.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Kind = CollectionRun::Outcome::Kind;
using Step = CollectionRun::Step;

const QByteArray kMarking = "000000002316122026080012012345672";

QByteArray lastLine(const QByteArray &log)
{
    const QByteArrayList lines = log.split('\n');
    return lines.size() < 2 ? QByteArray() : lines[lines.size() - 2] + '\n';
}

class Run : public ::testing::Test {
protected:
    TestFolder folder;
    ScriptedClock clock;
    RecordedPauses pauses;
    CurrentDirectory restoredAfterwards; // the run moves it to the folder
    std::optional<int> ended;            // the status the run ended the process with
    QStringList atTheEnd;                // the folder as the process ended
    QList<Step> steps;                   // as the run told them
    QByteArray logAtTheLastStep;         // the log's last line once the record went

    void SetUp() override { folder.write("Config007.ini", "10.1.1.7\r\n007\r\n\r\n"); }

    CollectionRun::Options options(std::chrono::milliseconds bound = CollectionRun::kCallBound)
    {
        CollectionRun::Options options{pauses.function(), bound, [&](int s) {
                                           ended = s;
                                           atTheEnd = folder.entries();
                                       }};
        options.afterStep = [&](Step step) {
            steps.append(step);
            if (step == Step::RecordRemoved)
                logAtTheLastStep = lastLine(folder.read("RecKronodex.log"));
        };
        return options;
    }
    WholeRun collect(const QByteArray &argument = "7") { return collectWith(clock, argument, options()); }
    WholeRun collectWith(ClockLibrary &library, const QByteArray &argument, CollectionRun::Options with)
    {
        return runTheCollector(folder.path(), argument, library, std::move(with));
    }
    QByteArrayList collectCall(const QByteArray &host, const QByteArray &port) const
    {
        return {"coletaMarcacao", host, port, "batidas.txt", "N"};
    }
    QByteArray log() const { return folder.read("RecKronodex.log"); }
};

QByteArray endLine(ExitStatus status)
{
    return "Fim: c\xf3"
           "digo de sa\xed"
           "da " +
           QByteArray::number(exitCode(status)) + "\r\n";
}

struct OutcomeCase {
    const char *name;
    QList<std::int32_t> codes; // then fallback
    std::int32_t fallback;
    bool writes; // a marking into batidas.txt at each call
    int calls;
    Kind kind;
    ExitStatus status;
    qint64 handedOver;
    QString text;
    QByteArray attempt; // in the log
};

KRONODEX_NAMED_CASE(OutcomeCase)

class Outcomes : public Run, public ::testing::WithParamInterface<OutcomeCase> {};

} // namespace

// Until received, nothing to collect or six calls; what the run tells the
// window, and one last line in the log.
TEST_P(Outcomes, whatTheRunTellsTheWindow)
{
    const OutcomeCase &c = GetParam();
    clock.codes = c.codes;
    clock.fallbackCode = c.fallback;
    if (c.writes)
        clock.duringCall = [&] { folder.write("batidas.txt", kMarking + "\r\n"); };
    const WholeRun run = collect();
    EXPECT_EQ(clock.calls.size(), c.calls);
    EXPECT_EQ(clock.calls.value(0), collectCall("10.1.1.7", ""));
    EXPECT_EQ(pauses.milliseconds, QList<int>(c.calls, 100)); // the window pauses for the outcome
    EXPECT_EQ(run.outcome.kind, c.kind);
    EXPECT_EQ(run.outcome.exitStatus(), c.status);
    EXPECT_EQ(run.outcome.handedOver, c.handedOver);
    EXPECT_TRUE(run.outcome.showsStatus());
    EXPECT_EQ(run.outcome.statusText(), c.text);
    EXPECT_FALSE(run.outcome.notice);
    EXPECT_EQ(run.shown, QStringList{QStringLiteral("Recebendo Marcações")});
    EXPECT_EQ(run.status, std::optional(c.status));
    EXPECT_EQ(ended, std::optional<int>(exitCode(c.status)));
    EXPECT_TRUE(log().contains(c.attempt)) << log().toStdString();
    EXPECT_EQ(log().count("Fim:"), 1);
    EXPECT_TRUE(log().endsWith(endLine(c.status))) << log().toStdString();
    // A host that reads after every run books no marking of an earlier
    // one as this one's.
    if (c.status != ExitStatus::kCollected) {
        EXPECT_EQ(folder.read("batidas.txt"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Outcomes,
                         ::testing::Values(OutcomeCase{"received",
                                                       {7},
                                                       4,
                                                       true,
                                                       1,
                                                       Kind::Collected,
                                                       ExitStatus::kCollected,
                                                       1,
                                                       QStringLiteral("Recebido com sucesso"),
                                                       "Tentativa 1 de 6: c\xf3"
                                                       "digo 7 (Recebido com sucesso)"},
                                           OutcomeCase{"nothingToCollect",
                                                       {8},
                                                       4,
                                                       false,
                                                       1,
                                                       Kind::Collected,
                                                       ExitStatus::kCollected,
                                                       0,
                                                       QStringLiteral("Não existem marcações a serem coletadas"),
                                                       "Tentativa 1 de 6: c\xf3"
                                                       "digo 8 ("},
                                           OutcomeCase{"anEightWithMarkingsIsReceived",
                                                       {8},
                                                       4,
                                                       true,
                                                       1,
                                                       Kind::Collected,
                                                       ExitStatus::kCollected,
                                                       1,
                                                       QStringLiteral("Recebido com sucesso"),
                                                       ", batidas.txt gravado pela biblioteca\r\n"},
                                           OutcomeCase{
                                               "sixFailuresThatWroteHandNothingOver",
                                               {},
                                               4,
                                               true,
                                               6,
                                               Kind::NotDelivered,
                                               ExitStatus::kCollectionFailed,
                                               0,
                                               QStringLiteral("Relógio Desconectado"),
                                               "batidas.txt vazio: o rel\xf3gio n\xe3o entregou as marca\xe7\xf5"
                                               "es\r\n"},
                                           OutcomeCase{"aCodeOutsideTheTableShowsNothing",
                                                       {99, 99, 99, 99, 99, 99},
                                                       4,
                                                       false,
                                                       6,
                                                       Kind::NotDelivered,
                                                       ExitStatus::kCollectionFailed,
                                                       0,
                                                       QString(),
                                                       "Tentativa 6 de 6: c\xf3"
                                                       "digo 99 (desconhecido), "},
                                           OutcomeCase{"disconnectedSixTimes",
                                                       {4},
                                                       4,
                                                       false,
                                                       6,
                                                       Kind::NotDelivered,
                                                       ExitStatus::kCollectionFailed,
                                                       0,
                                                       QStringLiteral("Relógio Desconectado"),
                                                       "Tentativa 6 de 6: c\xf3"
                                                       "digo 4 (Rel\xf3gio Desconectado)"},
                                           OutcomeCase{"receivedOnTheThird",
                                                       {6, 6, 7},
                                                       4,
                                                       true,
                                                       3,
                                                       Kind::Collected,
                                                       ExitStatus::kCollected,
                                                       1,
                                                       QStringLiteral("Recebido com sucesso"),
                                                       "Tentativa 3 de 6: c\xf3"
                                                       "digo 7 (Recebido com sucesso)"},
                                           OutcomeCase{"nothingAfterAFailure",
                                                       {4, 8},
                                                       4,
                                                       false,
                                                       2,
                                                       Kind::Collected,
                                                       ExitStatus::kCollected,
                                                       0,
                                                       QStringLiteral("Não existem marcações a serem coletadas"),
                                                       "Tentativa 2 de 6"},
                                           OutcomeCase{"aNegativeCodeClearsTheLabel",
                                                       {-1},
                                                       -1,
                                                       false,
                                                       6,
                                                       Kind::NotDelivered,
                                                       ExitStatus::kCollectionFailed,
                                                       0,
                                                       QString(),
                                                       "Tentativa 1 de 6: c\xf3"
                                                       "digo -1 (desconhecido), "},
                                           OutcomeCase{"lastCodeIsShown",
                                                       {4, 4, 4, 4, 4, 6},
                                                       4,
                                                       false,
                                                       6,
                                                       Kind::NotDelivered,
                                                       ExitStatus::kCollectionFailed,
                                                       0,
                                                       QStringLiteral("Sem resposta"),
                                                       "Tentativa 6 de 6: c\xf3"
                                                       "digo 6 (Sem resposta)"}),
                         CaseName());

// The steps in their order: the log's last line, then the record goes, then
// the process ends; nothing of the run is left to happen after its last step.
TEST_F(Run, theLastStepComesAfterTheLogsLastLineAndJustBeforeTheEnd)
{
    clock.codes = {7};
    clock.duringCall = [&] { folder.write("batidas.txt", kMarking + "\r\n"); };
    collect();
    ASSERT_EQ(ended, std::optional<int>(exitCode(ExitStatus::kCollected)));
    EXPECT_EQ(steps, (QList<Step>{Step::Locked, Step::LeftoversSetAside, Step::Begun, Step::Called, Step::HandedOver,
                                  Step::SetAsideRemoved, Step::LastLineWritten, Step::RecordRemoved}));
    EXPECT_TRUE(logAtTheLastStep.endsWith(endLine(ExitStatus::kCollected))) << logAtTheLastStep.toStdString();
    EXPECT_FALSE(atTheEnd.contains(QStringLiteral("coleta007.andamento")));
    EXPECT_FALSE(atTheEnd.contains(QStringLiteral("batidas007.pendentes")));
    EXPECT_EQ(folder.read("batidas.txt"), kMarking + "\r\n");
    EXPECT_TRUE(log().contains(" s, batidas.txt gravado pela biblioteca\r\n")) << log().toStdString();
}

// A record that cannot be removed (here a folder took its place during the
// call): the markings will come again, so the run reports no success, says
// why once, and its log's one last line says so.
TEST_F(Run, aRecordThatCannotBeRemovedEndsWithStatus2AndTheMarkingsComeAgain)
{
    clock.codes = {7};
    clock.duringCall = [&] {
        folder.write("batidas.txt", kMarking + "\r\n");
        ASSERT_TRUE(QFile::remove(folder.file("coleta007.andamento")));
        ASSERT_TRUE(QDir(folder.path()).mkpath("coleta007.andamento/x"));
    };
    const WholeRun run = collect();
    EXPECT_EQ(run.status, std::optional(ExitStatus::kCollectorError));
    EXPECT_EQ(ended, std::optional<int>(exitCode(ExitStatus::kCollectorError)));
    EXPECT_EQ(log().count("Fim:"), 1);
    EXPECT_TRUE(log().endsWith(endLine(ExitStatus::kCollectorError))) << log().toStdString();
    EXPECT_TRUE(log().contains("Erro: N\xe3o foi poss\xedvel excluir o arquivo '" +
                               QDir::toNativeSeparators(folder.file("coleta007.andamento")).toLocal8Bit() +
                               "': \xe9 uma pasta. As marca\xe7\xf5"
                               "es desta coleta vir\xe3o de novo na pr\xf3xima coleta deste rel\xf3gio.\r\n"))
        << log().toStdString();
    EXPECT_FALSE(steps.contains(Step::RecordRemoved));

    // Had the record stayed a record, as a file the system keeps, the next run finds it.
    ASSERT_TRUE(QDir(folder.file("coleta007.andamento")).removeRecursively());
    folder.write("coleta007.andamento", "coleta em andamento\r\n");
    clock.codes = {8};
    clock.duringCall = {};
    EXPECT_EQ(collect().status, std::optional(ExitStatus::kCollected));
    EXPECT_EQ(folder.read("batidas.txt"), kMarking + "\r\n");
}

// The system refuses the removal that nothing foretold, after the log's last
// line: the run still ends with status 2 and says why, in the log and on
// standard error.
TEST_F(Run, aRecordRefusedAtTheLastStepEndsWithStatus2)
{
    clock.codes = {7};
    clock.duringCall = [&] { folder.write("batidas.txt", kMarking + "\r\n"); };
    CollectionRun::Options refusing = options();
    refusing.afterStep = [&, told = refusing.afterStep](Step step) {
        told(step);
        if (step == Step::LastLineWritten) {
            ASSERT_TRUE(QFile::remove(folder.file("coleta007.andamento")));
            ASSERT_TRUE(QDir(folder.path()).mkpath("coleta007.andamento/x"));
        }
    };
    const WholeRun run = collectWith(clock, "7", refusing);
    EXPECT_EQ(run.status, std::optional(ExitStatus::kCollectorError));
    EXPECT_EQ(ended, std::optional<int>(exitCode(ExitStatus::kCollectorError)));
    EXPECT_TRUE(lastLine(log()).contains(": Erro: N\xe3o foi poss\xedvel excluir o arquivo")) << log().toStdString();
    EXPECT_FALSE(steps.contains(Step::RecordRemoved));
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
    const WholeRun run = collectWith(hanging, "7", options(std::chrono::milliseconds(100)));
    EXPECT_EQ(run.outcome.kind, Kind::Abandoned);
    EXPECT_FALSE(run.outcome.showsStatus());
    ASSERT_TRUE(run.outcome.notice);
    EXPECT_TRUE(run.outcome.notice->text.startsWith(QStringLiteral("A biblioteca do relógio não respondeu em")));
    EXPECT_EQ(ended, std::optional<int>(exitCode(ExitStatus::kCollectionFailed)));
    EXPECT_TRUE(atTheEnd.contains(QStringLiteral("coleta007.andamento")));
    EXPECT_TRUE(log().contains("Tentativa 1 de 6: a biblioteca do rel\xf3gio n\xe3o respondeu"));
    release = true;
}

// Another run holds the folder: nothing is touched, nothing is called, the
// user is told; the lock file it leaves behind blocks no one.
TEST_F(Run, anotherRunInTheFolderTouchesNothing)
{
    folder.write("batidas.txt", kMarking + "\r\n");
    {
        const auto other = ExclusiveLock::tryTake(folder.file("coleta.lock"));
        ASSERT_TRUE(other);
        const WholeRun run = collect();
        EXPECT_EQ(run.outcome.kind, Kind::AnotherRunning);
        EXPECT_EQ(run.status, std::optional(ExitStatus::kCollectionFailed));
        EXPECT_TRUE(clock.calls.isEmpty());
        EXPECT_TRUE(run.shown.isEmpty());
        ASSERT_TRUE(run.outcome.notice);
        EXPECT_EQ(run.outcome.notice->kind, CollectionRun::Notice::Kind::Warning);
        EXPECT_EQ(run.outcome.notice->text, QStringLiteral("Outra coleta está em andamento nesta pasta"));
        EXPECT_EQ(folder.read("batidas.txt"), kMarking + "\r\n");
    }
    ASSERT_TRUE(folder.exists("coleta.lock"));
    clock.codes = {8};
    EXPECT_EQ(collect().status, std::optional(ExitStatus::kCollected));
    EXPECT_EQ(clock.calls.size(), 1);
    EXPECT_TRUE(ExclusiveLock::tryTake(folder.file("coleta.lock"))); // let go at the end of the run
}

// A lock file the run cannot use says why; the advice about rights only
// where rights are the reason.
TEST_F(Run, aLockFileThatCannotBeUsedSaysWhy)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("coleta.lock/x"));
    const WholeRun run = collect();
    EXPECT_EQ(run.status, std::optional(ExitStatus::kCollectorError));
    EXPECT_TRUE(clock.calls.isEmpty());
    ASSERT_TRUE(run.outcome.notice);
    EXPECT_EQ(run.outcome.notice->text, QStringLiteral("Não foi possível abrir o arquivo '%1': é uma pasta")
                                            .arg(QDir::toNativeSeparators(folder.file("coleta.lock"))));
    EXPECT_TRUE(log().endsWith(endLine(ExitStatus::kCollectorError)));
}

TEST_F(Run, hostFallsBackToTheEquipmentNumberOfTheFile)
{
    folder.write("Config007.ini", "\r\n012\r\n\r\n");
    clock.codes = {7};
    collect();
    EXPECT_EQ(clock.calls.value(0), collectCall("012", ""));
}

TEST_F(Run, withoutSettingsEverythingIsEmpty)
{
    QFile::remove(folder.file("Config007.ini"));
    clock.fallbackCode = 4;
    const WholeRun run = collect();
    EXPECT_EQ(run.settings.ArquivoConfig, QStringLiteral("Config007.ini"));
    EXPECT_EQ(clock.calls.value(0), collectCall("", ""));
}

TEST_F(Run, equipmentNumberIsTakenAsText)
{
    clock.codes = {8};
    const WholeRun run = collect("0012");
    EXPECT_EQ(run.settings.ArquivoConfig, QStringLiteral("Config0012.ini"));
    EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), QDir(folder.path()).canonicalPath());
}

// A host that reads batidas.txt after every run never books the markings of
// an earlier run, of this clock or another, as this one's.
TEST_F(Run, aFailedCollectionLeavesAnEmptyFile)
{
    folder.write("batidas.txt", "000000000116122026\r\n000000002316122026080012012345672\r\n");
    clock.fallbackCode = 6;
    EXPECT_EQ(collect().status, std::optional(ExitStatus::kCollectionFailed));
    EXPECT_EQ(folder.read("batidas.txt"), "");
}

// A number whose longest file name would not fit is refused before the clock
// is called, and nothing is touched; the longest that fits works.
TEST_F(Run, anEquipmentNumberWhoseNamesWouldNotFitIsRefusedBeforeTheClock)
{
    const QByteArray tooLong(225, '1');
    folder.write("batidas.txt", kMarking + "\r\n");
    const WholeRun refused = collect(tooLong);
    EXPECT_EQ(refused.status, std::optional(ExitStatus::kCollectorError));
    ASSERT_TRUE(refused.refused);
    EXPECT_TRUE(refused.refused->text.startsWith(QStringLiteral("Número do equipamento longo demais")))
        << refused.refused->text.toStdString();
    EXPECT_TRUE(clock.calls.isEmpty());
    EXPECT_EQ(folder.entries(),
              (QStringList{"Config007.ini", "RecKronodex.log", "RecKronodex.log.lck", "batidas.txt"}));
    EXPECT_TRUE(log().endsWith(endLine(ExitStatus::kCollectorError)));

    clock.codes = {7};
    clock.duringCall = [&] { folder.write("batidas.txt", kMarking + "\r\n"); };
    EXPECT_EQ(collect(tooLong.chopped(1)).status, std::optional(ExitStatus::kCollected));
    EXPECT_EQ(folder.read("batidas.txt"), kMarking + "\r\n");
}

// A library that fails on a full disk, and removes what it wrote before the
// run can look: the disk is named all the same, from what the run saw while
// the library wrote. A failure with space to spare names no disk.
TEST_F(Run, aLibraryThatFillsTheDiskHasTheDiskNamed)
{
    static std::atomic<qint64> free{50 << 20};
    CollectionRun::Options withDisk = options();
    withDisk.freeSpace = [](const QString &) { return std::optional<qint64>(free.load()); };
    clock.fallbackCode = 6;
    WholeRun run = collectWith(clock, "7", withDisk);
    EXPECT_EQ(run.status, std::optional(ExitStatus::kCollectionFailed));
    EXPECT_FALSE(run.outcome.notice);

    for (const QList<qint64> &falls : {QList<qint64>{200 << 10}, QList<qint64>{30 << 20, 10 << 20}}) {
        clock.duringCall = [&] {
            for (const qint64 left : falls) {
                free = left;
                QThread::msleep(100); // the run looks every few milliseconds
            }
            free = 50 << 20; // the library removes its part file
        };
        run = collectWith(clock, "7", withDisk);
        EXPECT_EQ(run.status, std::optional(ExitStatus::kCollectionFailed));
        EXPECT_TRUE(run.outcome.showsStatus());
        ASSERT_TRUE(run.outcome.notice);
        const QString text = run.outcome.notice->text;
        EXPECT_TRUE(text.startsWith(QStringLiteral(
            "As marcações não puderam ser gravadas neste computador: não há espaço no disco (restavam ")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(falls.size() == 1 ? QStringLiteral("restavam 200 KB livres")
                                                    : QStringLiteral("restavam 10 MB livres")))
            << text.toStdString();
        EXPECT_TRUE(log().contains("Erro: As marca\xe7\xf5"
                                   "es n\xe3o puderam ser gravadas"));
    }
}

// Sizes as a person reads them.
// A folder planted under one clock's names stops that clock only: another
// clock of the folder collects as ever, and the message says it is a folder.
TEST_F(Run, aFolderUnderOneClocksListStopsThatClockOnly)
{
    folder.write("Config008.ini", "10.1.1.8\r\n008\r\n\r\n");
    folder.write("batidas007.entregues.novo", kMarking + "\r\n");
    ASSERT_TRUE(QDir(folder.path()).mkpath("batidas007.entregues/x"));
    clock.codes = {7};
    clock.duringCall = [&] { folder.write("batidas.txt", kMarking + "\r\n"); };
    const WholeRun run = collect("8");
    EXPECT_EQ(run.status, std::optional(ExitStatus::kCollected))
        << (run.outcome.notice ? run.outcome.notice->text.toStdString() : std::string());
    EXPECT_EQ(folder.read("batidas.txt"), kMarking + "\r\n");
}

// The hand-over's own file name with a folder under it: said to be a folder,
// not a file that exists.
TEST_F(Run, aFolderUnderTheHandOversFileIsSaidToBeAFolder)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath("batidas.tmp/x"));
    clock.codes = {7};
    clock.duringCall = [&] { folder.write("batidas.txt", kMarking + "\r\n"); };
    const WholeRun run = collect();
    ASSERT_TRUE(run.outcome.notice);
    EXPECT_TRUE(run.outcome.notice->text.contains(QStringLiteral("é uma pasta")))
        << run.outcome.notice->text.toStdString();
}

// A clock that never heard the confirmation sends what a status-0 run has
// handed over again, here with one line whose NSR is not digits: that line
// may cost itself, but the repeats are still dropped.
TEST_F(Run, oneOddLineDoesNotLetTheRepeatsThrough)
{
    const QByteArray first = "000000001317122026080112012345672\r\n000000002317122026080212012345672\r\n";
    const QByteArray next = "000000003317122026080312012345672\r\n";
    clock.codes = {7};
    clock.duringCall = [&] { folder.write("batidas.txt", first); };
    ASSERT_EQ(collect().status, std::optional(ExitStatus::kCollected));
    ASSERT_EQ(folder.read("batidas.txt"), first);

    clock.codes = {7};
    clock.duringCall = [&] { folder.write("batidas.txt", first + "00000A004317122026080412012345672\r\n" + next); };
    ASSERT_EQ(collect().status, std::optional(ExitStatus::kCollected));
    const QByteArray handedOver = folder.read("batidas.txt");
    EXPECT_FALSE(handedOver.contains(first.left(33))) << handedOver.toStdString();
    EXPECT_TRUE(handedOver.contains(next)) << handedOver.toStdString();
}

TEST(SpokenSize, readsAsAPersonSaysIt)
{
    const QList<std::pair<qint64, QString>> cases = {
        {0, QStringLiteral("0 bytes")},
        {1, QStringLiteral("1 byte")},
        {1023, QStringLiteral("1.023 bytes")},
        {1024, QStringLiteral("1,0 KB")},
        {1536, QStringLiteral("1,5 KB")},
        {299008, QStringLiteral("292 KB")},
        {1048575, QStringLiteral("1,0 MB")},
        {1048576, QStringLiteral("1,0 MB")},
        {qint64(1023) << 20, QStringLiteral("1.023 MB")},
        {qint64(5) << 30, QStringLiteral("5,0 GB")},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(spokenSize(bytes), text) << bytes;
}
