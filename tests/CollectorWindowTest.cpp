// The collector's window, offscreen, with a scripted clock: what it adds to
// the run (its texts, its two seconds, its boxes, its start by itself).

#include "collector/CollectionOutcome.h"
#include "collector/CollectorProgram.h"
#include "collector/Unit1.h"
#include "shared/platform/ExclusiveLock.h"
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

// Drives a TForm1 against a test folder and a scripted clock. A test sets what the clock answers,
// opens the window, runs it, and reads the result from the status label, the recorded boxes, the
// exit status and the events list. Members are destroyed in reverse order, so the window goes
// before the settings, the clock and the folder it was built with.
class CollectorWindow : public ::testing::Test {
protected:
    TestFolder folder;
    ScriptedClock clock;
    DialogRecorder boxes;
    EquipmentSettings settings;
    std::unique_ptr<TForm1> window;
    CurrentDirectory restoredAfterwards; // the run moves it to the folder
    QStringList events;                  // pauses and boxes, in their order

    void SetUp() override
    {
        folder.write("Config007.ini", "10.1.1.5\r\n007\r\n7510\r\n");
        // A box goes to two places: boxes keeps its kind and text, events keeps its position among
        // the pauses, which is how the tests tell whether it came before or after the outcome.
        dialogs::setHook([this](dialogs::Kind kind, const QString &text) {
            boxes.boxes.append({kind, text});
            events.append(QStringLiteral("box"));
        });
    }

    // Builds the window for equipment 7, whose settings are in Config007.ini. Unless the test
    // brings its own pause, pauses are recorded in milliseconds instead of slept. A second call
    // creates the new window before the old one is released, on the same folder, settings and
    // clock.
    void open(CollectionRun::Options options = CollectionRun::Options{})
    {
        if (!options.pause)
            options.pause = [this](int ms) { events.append(QString::number(ms)); };
        window = std::make_unique<TForm1>(settings, "7", folder.path(), clock, std::move(options));
        window->show();
    }
    // The timer's work, without waiting for it (and without it firing again meanwhile).
    void run()
    {
        window->findChild<QTimer *>("Timer1")->stop();
        window->findChild<QPushButton *>("Button1")->click();
    }
    QString status() const { return window->findChild<QLabel *>("Label2")->text(); }
};

} // namespace

// The outcome shows whole, for the outcome's two seconds (or what the
// options say), and the window reads the calls' status meanwhile.
TEST_F(CollectorWindow, theOutcomeShowsWholeForItsTwoSeconds)
{
    // Code 4 leads to another call and code 8 ends the run, so two calls are expected: a 100 ms
    // pause for each, then the outcome's 2000 ms.
    clock.codes = {4, 8};
    QStringList shownDuringCalls;
    // Reads the label from inside the call, because once the click returns it already holds the
    // outcome.
    clock.duringCall = [&] { shownDuringCalls << status(); };
    open();
    run();
    EXPECT_EQ(shownDuringCalls, QStringList(2, QStringLiteral("Recebendo Marcações")));
    EXPECT_EQ(status(), QStringLiteral("Não existem marcações a serem coletadas"));
    const auto *label = window->findChild<QLabel *>("Label2");
    EXPECT_LE(label->fontMetrics().horizontalAdvance(status()), label->width()); // shown whole
    EXPECT_EQ(events, (QStringList{"100", "100", "2000"}));
    EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollected));
    EXPECT_TRUE(boxes.boxes.isEmpty());

    events.clear();
    CollectionRun::Options shorter;
    // The list below has 50 where 2000 stood, and a single 100, since code 8 ends this run at its
    // first call.
    shorter.outcomeShownFor = std::chrono::milliseconds(50);
    clock.codes = {8};
    open(std::move(shorter));
    run();
    EXPECT_EQ(events, (QStringList{"100", "50"}));
}

// While another run holds the folder's lock, the window says why and shows
// no outcome.
TEST_F(CollectorWindow, anotherRunInTheFolderIsShownInABox)
{
    // Kept in a variable so that the lock lasts through the run below.
    const auto otherRun = ExclusiveLock::tryTake(folder.file("coleta.lock"));
    ASSERT_TRUE(otherRun);
    open();
    run();
    EXPECT_TRUE(clock.calls.isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Outra coleta está em andamento nesta pasta")});
    EXPECT_EQ(status(), QStringLiteral("Aguarde, processando..."));
    // The box is the lone event: the run ended before its first pause, and the label never moved
    // on to the text of a collection.
    EXPECT_EQ(events, QStringList{"box"});
    EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollectionFailed));
}

// A hand-over that cannot be written: its box, and no outcome shown.
TEST_F(CollectorWindow, aHandOverThatCannotBeWrittenIsShownAndTheMarkingsComeLater)
{
    const QByteArray marking = "000000002316122026080012012345672\r\n";
    // A directory with something in it takes the work file's name, so it can be neither opened as
    // a file nor replaced by a rename.
    ASSERT_TRUE(QDir(folder.path()).mkpath("batidas.tmp/x"));
    clock.codes = {7};
    // Stands in for the library's own writing: the marking is in batidas.txt by the time the call
    // returns 7.
    clock.duringCall = [&] { folder.write("batidas.txt", marking); };
    open();
    run();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("batidas.tmp"))) << boxes.texts()[0].toStdString();
    EXPECT_EQ(status(), QStringLiteral("Recebendo Marcações")); // the outcome is not shown
    EXPECT_EQ(events, (QStringList{"100", "box"}));
    EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollectorError));

    ASSERT_TRUE(QDir(folder.file("batidas.tmp")).removeRecursively());
    clock.codes = {8};
    // The second run's call must write nothing. Otherwise the last check would find the marking
    // even if the first run had lost it.
    clock.duringCall = {};
    open();
    run();
    EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollected));
    EXPECT_EQ(folder.read("batidas.txt"), marking);
}

// A full disk: the outcome for its two seconds, then the box that names the disk.
TEST_F(CollectorWindow, aFullDiskIsShownAfterTheOutcome)
{
    // With no list of codes, the calls are answered 6. The run gives up after six events, which
    // mid(6) skips below to reach the outcome and the box.
    clock.fallbackCode = 6;
    CollectionRun::Options full;
    // 1 << 10 is 1024 bytes, which the box words as 1,0 KB.
    full.freeSpace = [](const QString &) { return std::optional<qint64>(1 << 10); };
    open(std::move(full));
    run();
    EXPECT_EQ(status(), QStringLiteral("Sem resposta"));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("não há espaço no disco (restam 1,0 KB livres na pasta ")))
        << boxes.texts()[0].toStdString();
    EXPECT_EQ(events.mid(6), (QStringList{"2000", "box"}));
    EXPECT_EQ(window->exitStatus(), std::optional(ExitStatus::kCollectionFailed));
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
    // Keeps the event loop turning until the timer has fired and the run has ended. Five seconds
    // leave a slow machine room beyond the one-second interval.
    QTRY_VERIFY_WITH_TIMEOUT(window->exitStatus().has_value(), 5000);
    // A timer still active would start a second run in the same window.
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(clock.calls.size(), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Processando..."));
}

// The arguments are path pieces, a wildcard, and near-numbers that a lenient parser would take: a
// 7 with a line break, and 77 in Arabic-Indic digits. Folder, boxes and clock are new for each
// argument, so one argument's traces cannot satisfy the checks of the next.
TEST(CollectorProgram, refusedArgumentEndsWithoutTouchingClockOrFiles)
{
    CurrentDirectory restoredAfterwards;
    for (const QString &argument :
         {QStringLiteral("../7"), QStringLiteral("..\\7"), QStringLiteral(".."), QStringLiteral("."),
          QStringLiteral("7\n"), QStringLiteral("/tmp/x"), QString::fromUtf8("\u0667\u0667"), QStringLiteral("7?")}) {
        TestFolder folder;
        DialogRecorder boxes;
        ScriptedClock clock;
        // The pause is the first member of Options; this one returns at once.
        EXPECT_EQ(runRecKronodex({"RecKronodex", argument}, folder.path(), clock, CollectionRun::Options{[](int) {}}),
                  exitCode(ExitStatus::kCollectorError));
        EXPECT_TRUE(clock.calls.isEmpty());
        EXPECT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(folder.entries(), (QStringList{"RecKronodex.log", "RecKronodex.log.lck"})); // the log says why
        EXPECT_TRUE(folder.read("RecKronodex.log").contains("Erro: N\xfamero do equipamento inv\xe1lido"));
        // The literal is split because a hex escape takes every hex digit that follows: \xf3 would
        // swallow the d of "digo", and \xed the "da".
        EXPECT_TRUE(folder.read("RecKronodex.log")
                        .endsWith("Fim: c\xf3"
                                  "digo de sa\xed"
                                  "da 2\r\n"));
        EXPECT_EQ(folder.read("RecKronodex.log").count("Fim:"), 1);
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
    // value(0) gives an empty list if no call was made, so the check fails instead of reading out
    // of range.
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
        // The exact list also shows that no coleta.lock was left: the refusal comes before the run
        // takes the folder.
        EXPECT_EQ(folder.entries(),
                  (QStringList{"Config007.ini", "RecKronodex.log", "RecKronodex.log.lck", "batidas.txt"}));
        EXPECT_TRUE(folder.read("RecKronodex.log")
                        .endsWith("Fim: c\xf3"
                                  "digo de sa\xed"
                                  "da 2\r\n"));
    }
}

// A clock library that cannot be used: the collector's way of saying why,
// with one last line in the log.
TEST(CollectorProgram, anUnusableLibraryIsReportedWithOneLastLine)
{
    CurrentDirectory restoredAfterwards;
    TestFolder folder;
    DialogRecorder boxes;
    EXPECT_EQ(reportUnusableClockLibrary({"RecKronodex", "7"}, folder.path(), QStringLiteral("sem biblioteca")),
              exitCode(ExitStatus::kCollectorError));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("sem biblioteca")});
    const QByteArray log = folder.read("RecKronodex.log");
    // The argument 7 appears in the log padded to three digits.
    EXPECT_TRUE(log.contains("equipamento 007: Erro: sem biblioteca\r\n")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Fim: c\xf3"
                             "digo de sa\xed"
                             "da 2\r\n"));
    EXPECT_EQ(log.count("Fim:"), 1);
}
