// The collector's window, offscreen, with a scripted clock.

#include "collector/CollectionOutcome.h"
#include "collector/CollectorProgram.h"
#include "collector/Unit1.h"
#include "shared/platform/ExclusiveLock.h"
#include "tests/support/CaseName.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/ScriptedClock.h"
#include "tests/support/TestFolder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CollectorWindow : public ::testing::Test {
protected:
    TestFolder folder;
    ScriptedClock clock;
    RecordedPauses pauses;
    DialogRecorder boxes;
    EquipmentSettings settings;
    std::unique_ptr<TForm1> window;
    CurrentDirectory restoredAfterwards; // the windows move it to the folder

    void open(const QByteArray &argument = "7")
    {
        window = std::make_unique<TForm1>(settings, argument, folder.path(), clock,
                                          CollectionRun::Options{pauses.function()});
        window->show();
    }
    // The timer's work, without waiting for it (and without it firing again meanwhile).
    void run()
    {
        window->findChild<QTimer *>("Timer1")->stop();
        window->findChild<QPushButton *>("Button1")->click();
    }
    QString status() const { return window->findChild<QLabel *>("Label2")->text(); }
    QByteArrayList collectCall(const QByteArray &host, const QByteArray &port) const
    {
        return {"coletaMarcacao", host, port, "batidas.txt", "N"};
    }
};

} // namespace

TEST_F(CollectorWindow, nothingToCollectMakesOneCall)
{
    folder.write("Config007.ini", "10.1.1.5\r\n007\r\n7510\r\n");
    clock.codes = {8};
    open();
    run();
    EXPECT_EQ(clock.calls, QList<QByteArrayList>{collectCall("10.1.1.5", "7510")});
    EXPECT_EQ(status(), QStringLiteral("Não existem marcações a serem coletadas"));
    const auto *label = window->findChild<QLabel *>("Label2");
    EXPECT_LE(label->fontMetrics().horizontalAdvance(status()), label->width()); // shown whole
    EXPECT_EQ(pauses.milliseconds, (QList<int>{100, 2000}));
    EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollected));
}

// While another run holds the folder's lock, a run touches nothing (no call,
// no filter) and says why; the lock file it leaves behind blocks no one.
TEST_F(CollectorWindow, anotherRunInTheFolderIsWaitedForByNoOne)
{
    folder.write("Config007.ini", "10.1.1.5\r\n007\r\n7510\r\n");
    const QByteArray unfiltered = "000000000116122026\r\n000000002316122026080012012345672\r\n";
    folder.write("batidas.txt", unfiltered);
    clock.codes = {8};
    {
        const auto otherRun = ExclusiveLock::tryTake(folder.file("coleta.lock"));
        ASSERT_TRUE(otherRun);
        open();
        run();
        EXPECT_TRUE(clock.calls.isEmpty());
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Outra coleta está em andamento nesta pasta")});
        EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollectionFailed));
        EXPECT_EQ(folder.read("batidas.txt"), unfiltered);
    }
    ASSERT_TRUE(folder.exists("coleta.lock"));
    open();
    run();
    EXPECT_EQ(clock.calls.size(), 1);
    EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollected));
    EXPECT_TRUE(ExclusiveLock::tryTake(folder.file("coleta.lock"))); // let go at the end of the run
}

struct AttemptCase {
    const char *name;
    QList<std::int32_t> codes;
    int calls;
    QString text;
    ExitStatus exitStatus;
};

// Names the case in test listings instead of dumping its bytes.
KRONODEX_NAMED_CASE(AttemptCase)

class CollectorAttempts : public CollectorWindow, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(CollectorAttempts, retryUntilReceivedOrNothingOrSixCalls)
{
    const AttemptCase &c = GetParam();
    folder.write("Config007.ini", "10.1.1.5\r\n007\r\n7510\r\n");
    clock.codes = c.codes;
    clock.fallbackCode = c.codes.last();
    QStringList shownDuringCalls;
    clock.duringCall = [&] { shownDuringCalls << status(); };
    open();
    run();
    EXPECT_EQ(clock.calls.size(), c.calls);
    EXPECT_EQ(status(), c.text);
    EXPECT_EQ(window->exitStatus(), std::optional(c.exitStatus));
    EXPECT_EQ(shownDuringCalls, QStringList(c.calls, QStringLiteral("Recebendo Marcações")));
    EXPECT_EQ(pauses.milliseconds.count(100), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CollectorAttempts,
    ::testing::Values(
        AttemptCase{
            "disconnectedSixTimes", {4}, 6, QStringLiteral("Relógio Desconectado"), ExitStatus::kCollectionFailed},
        AttemptCase{"receivedOnTheThird", {6, 6, 7}, 3, QStringLiteral("Recebido com sucesso"), ExitStatus::kCollected},
        AttemptCase{"nothingAfterAFailure",
                    {4, 8},
                    2,
                    QStringLiteral("Não existem marcações a serem coletadas"),
                    ExitStatus::kCollected},
        AttemptCase{"unknownCodeClearsTheLabel", {99}, 6, QString(), ExitStatus::kCollectionFailed},
        AttemptCase{
            "lastCodeIsShown", {4, 4, 4, 4, 4, 6}, 6, QStringLiteral("Sem resposta"), ExitStatus::kCollectionFailed}),
    CaseName());

TEST_F(CollectorWindow, hostFallsBackToTheEquipmentNumberOfTheFile)
{
    folder.write("Config007.ini", "\r\n012\r\n\r\n");
    clock.codes = {7};
    open();
    run();
    EXPECT_EQ(clock.calls.value(0), collectCall("012", ""));
}

TEST_F(CollectorWindow, withoutSettingsEverythingIsEmpty)
{
    clock.codes = {4};
    clock.fallbackCode = 4;
    open();
    run();
    EXPECT_EQ(settings.ArquivoConfig, QStringLiteral("Config007.ini"));
    EXPECT_EQ(clock.calls.value(0), collectCall("", ""));
}

TEST_F(CollectorWindow, equipmentNumberIsTakenAsText)
{
    open("0012");
    EXPECT_EQ(settings.ArquivoConfig, QStringLiteral("Config0012.ini"));
    EXPECT_EQ(QDir(QDir::currentPath()).canonicalPath(), QDir(folder.path()).canonicalPath());
}

// A host that reads batidas.txt after every run never books the markings of
// an earlier run, of this clock or another, as this one's.
TEST_F(CollectorWindow, aFailedCollectionLeavesAnEmptyFile)
{
    folder.write("batidas.txt", "000000000116122026\r\n000000002316122026080012012345672\r\n");
    clock.fallbackCode = 6;
    open();
    run();
    EXPECT_EQ(folder.read("batidas.txt"), "");
    EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollectionFailed));
}

TEST_F(CollectorWindow, aHandOverThatCannotBeWrittenIsShownAndTheMarkingsComeLater)
{
    const QByteArray marking = "000000002316122026080012012345672\r\n";
    ASSERT_TRUE(QDir(folder.path()).mkpath("batidas.tmp/x"));
    clock.codes = {7};
    clock.duringCall = [&] { folder.write("batidas.txt", marking); };
    open();
    run();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].first, dialogs::Kind::Error);
    EXPECT_EQ(status(), QStringLiteral("Recebendo Marcações")); // the outcome is not shown
    EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollectorError));

    ASSERT_TRUE(QDir(folder.file("batidas.tmp")).removeRecursively());
    clock.codes = {8};
    clock.duringCall = {};
    open();
    run();
    EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollected));
    EXPECT_EQ(folder.read("batidas.txt"), marking);
}

TEST_F(CollectorWindow, runStartsByItselfAboutASecondAfterCreation)
{
    clock.codes = {8};
    open();
    const auto *timer = window->findChild<QTimer *>("Timer1");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_TRUE(clock.calls.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(window->exitStatus().has_value(), 5000);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(clock.calls.size(), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Processando..."));
}

TEST(CollectorProgram, refusedArgumentEndsWithoutTouchingClockOrFiles)
{
    CurrentDirectory restoredAfterwards;
    for (const QString &argument :
         {QStringLiteral("../7"), QStringLiteral("..\\7"), QStringLiteral(".."), QStringLiteral("."),
          QStringLiteral("7\n"), QStringLiteral("/tmp/x"), QString::fromUtf8("\u0667\u0667"), QStringLiteral("7?")}) {
        TestFolder folder;
        DialogRecorder boxes;
        ScriptedClock clock;
        EXPECT_EQ(runRecKronodex({"RecKronodex", argument}, folder.path(), clock, CollectionRun::Options{[](int) {}}),
                  exitCode(ExitStatus::kCollectorError));
        EXPECT_TRUE(clock.calls.isEmpty());
        EXPECT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(folder.entries(), (QStringList{"RecKronodex.log", "RecKronodex.log.lck"})); // the log says why
        EXPECT_TRUE(folder.read("RecKronodex.log").contains("Erro: N\xfamero do equipamento inv\xe1lido"));
        EXPECT_TRUE(folder.read("RecKronodex.log").endsWith("Fim: status 2\r\n"));
    }
}

TEST(CollectorProgram, withoutArgumentReadsConfig000)
{
    CurrentDirectory restoredAfterwards;
    TestFolder folder;
    folder.write("Config000.ini", "relogio-zero\r\n\r\n9999\r\n");
    DialogRecorder boxes;
    ScriptedClock clock;
    clock.codes = {8};
    EXPECT_EQ(runRecKronodex({"RecKronodex"}, folder.path(), clock, CollectionRun::Options{[](int) {}}),
              exitCode(ExitStatus::kCollected));
    EXPECT_EQ(clock.calls.value(0), (QByteArrayList{"coletaMarcacao", "relogio-zero", "9999", "batidas.txt", "N"}));
}

TEST(CollectorProgram, refusedSettingsFileEndsWithoutTouchingClockOrFiles)
{
    CurrentDirectory restoredAfterwards;
    for (const QByteArray &settings :
         {QByteArray("10.0.0.1\0.9\r\n007\r\n7510\r\n", 22), QByteArray(65537, '1') + "\r\n007\r\n7510\r\n"}) {
        TestFolder folder;
        folder.write("Config007.ini", settings);
        folder.write("batidas.txt", "000000001300000000000000000000000\r\n");
        DialogRecorder boxes;
        ScriptedClock clock;
        EXPECT_EQ(runRecKronodex({"RecKronodex", "7"}, folder.path(), clock, CollectionRun::Options{[](int) {}}),
                  exitCode(ExitStatus::kCollectorError));
        EXPECT_TRUE(clock.calls.isEmpty());
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(
            boxes.texts()[0].contains(QStringLiteral("Config007.ini' não pode ser usado: a linha 1 (endereço)")))
            << boxes.texts()[0].toStdString();
        EXPECT_EQ(folder.read("Config007.ini"), settings);
        EXPECT_EQ(folder.read("batidas.txt"), "000000001300000000000000000000000\r\n");
        EXPECT_EQ(folder.entries(),
                  (QStringList{"Config007.ini", "RecKronodex.log", "RecKronodex.log.lck", "batidas.txt"}));
        EXPECT_TRUE(folder.read("RecKronodex.log").endsWith("Fim: status 2\r\n"));
    }
}
