// The suite as it is deployed: the real programs and libKronodex.so laid side by
// side in a folder, talking to a real SimKronodex on loopback.

#include "collector/CollectionOutcome.h"
#include "collector/Unit1.h"
#include "dll1510/Kronodex.h"
#include "sender/uKronodex.h"
#include "tests/support/BuiltClockLibrary.h"
#include "tests/support/CaseName.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/DialogRecorder.h"
#include "tests/support/Emulator.h"
#include "tests/support/ExportLines.h"
#include "tests/support/ScriptedClock.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TimeBounds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

const QByteArray kPisJose = "12012345672", kPisMaria = "12345678900", kPisJoao = "20012345673";

class Suite : public ::testing::Test {
protected:
    TestFolder folder;
    TestFolder clockData;
    std::unique_ptr<Emulator> clock;
    CurrentDirectory restoredAfterwards; // the windows move it to the folder

    void SetUp() override
    {
        for (const char *file : {"EnvKronodex", "RecKronodex", "ConKronodex", "libKronodex.so"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KRONODEX_BIN_DIR "/") + file, folder.file(file))) << file;
        startClock();
    }

    void startClock(const QStringList &faults = {})
    {
        if (clock)
            clock->restart(faults);
        else
            clock = std::make_unique<Emulator>(clockData.file("relogio"), faults);
        folder.write("Config007.ini", "127.0.0.1\r\n007\r\n" + clock->port() + "\r\n");
    }

    // RecKronodex N as the host application starts it; its exit status, and how long it took.
    int collect(qint64 *elapsed = nullptr)
    {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(folder.file("RecKronodex"), {QStringLiteral("7")});
        EXPECT_TRUE(process.waitForFinished(60000));
        if (elapsed)
            *elapsed = timer.elapsed();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().toStdString();
        return process.exitCode();
    }

    QByteArrayList markingLines() const
    {
        QByteArrayList lines = folder.read("batidas.txt").split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

    // The collector's run in this process, at once; returns the outcome text.
    static QString runCollectorWindow(TForm1 &window)
    {
        window.findChild<QTimer *>("Timer1")->stop();
        window.findChild<QPushButton *>("Button1")->click();
        return window.findChild<QLabel *>("Label2")->text();
    }

    void registerEmployees()
    {
        ClockLibrary &library = builtClockLibrary();
        for (const QByteArray &pis : {kPisJose, kPisMaria})
            ASSERT_EQ(library.cadastroFuncionario("127.0.0.1", clock->port(), "I", pis, "Nome", "00000001"), 13);
    }
};

} // namespace

TEST_F(Suite, registrationsSentFromTheWindowReachTheClock)
{
    folder.write("emp_sai.txt",
                 employerLine('0', "11222333000181", "Padaria S\xe3o Jo\xe3o Ltda", "Rua A, 1") + "\r\n");
    folder.write("fun_sai.txt", employeeLine("1001", "Jos\xe9 da Silva", kPisJose, "I") + "\r\n" +
                                    employeeLine("1002", "Maria da Concei\xe7\xe3o", kPisMaria, "I") + "\r\n" +
                                    employeeLine("1003", "PIS errado", "12012345670", "I") + "\r\n" +
                                    employeeLine("1004", "Jo\xe3o", kPisJoao, "A") + "\r\n");
    DialogRecorder boxes;
    EquipmentSettings settings;
    ClockLibrary &library = builtClockLibrary();
    RecordedPauses pauses;
    TfrmEnvia window(settings, "7", folder.path(), library, pauses.function());
    window.show();
    QApplication::processEvents();
    auto *list = window.findChild<QListWidget *>("lst");

    QTest::mouseClick(window.findChild<QPushButton *>("cmdEMPRESA"), Qt::LeftButton);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("...concluído."));
    QTest::mouseClick(window.findChild<QPushButton *>("cmdFUNCIONARIOS"), Qt::LeftButton);
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Enviando funcionários..."), QStringLiteral("Enviando 4 funcionários..."),
                           QStringLiteral("Falha ao enviar funcionario... PIS inválido"),
                           QStringLiteral("Falha ao enviar funcionario... Operação inválida"),
                           QStringLiteral("...concluído")}));
    EXPECT_EQ(folder.read("envio_ok.txt"), kPisJose + "\r\n" + kPisMaria + "\r\n");
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // Everything the clock holds, unfiltered.
    ASSERT_EQ(
        builtClockLibrary().coletaMarcacao("127.0.0.1", clock->port(), folder.file("tudo.txt").toLocal8Bit(), "T"), 7);
    const QByteArrayList afd = folder.read("tudo.txt").split('\n');
    EXPECT_TRUE(afd.value(1).startsWith("0000000012"));
    EXPECT_TRUE(afd.value(1).contains("Padaria S\xe3o Jo\xe3o Ltda"));
    EXPECT_TRUE(afd.value(2).startsWith("0000000025") && afd.value(2).contains("I0" + kPisJose + "Jos\xe9 da Silva"));
    EXPECT_TRUE(afd.value(3).startsWith("0000000035") && afd.value(3).contains("Maria da Concei\xe7\xe3o"));
}

TEST_F(Suite, markingsComeBackFilteredThenNothingNew)
{
    // The clock's adjustments lie among the markings; only the markings reach the host.
    ASSERT_TRUE(clock->adjust("16/12/2026 08:00"));
    registerEmployees();
    ASSERT_TRUE(clock->punch(kPisJose, "16/12/2026 08:00", 2));
    ASSERT_TRUE(clock->adjust("16/12/2026 08:05"));
    ASSERT_TRUE(clock->punch(kPisMaria, "16/12/2026 08:05"));
    qint64 elapsed = 0;
    EXPECT_EQ(collect(&elapsed), exitCode(ExitStatus::kCollected));
    EXPECT_EQ(markingLines(), (QByteArrayList{"000000004316122026080001201234567"
                                              "2\r",
                                              "000000005316122026080101201234567"
                                              "2\r",
                                              "000000007316122026080501234567890"
                                              "0\r"}));
    EXPECT_GT(elapsed, 2900); // about a second before, two seconds after
    EXPECT_LT(elapsed, atMostMs(3000, 7000));
    EXPECT_FALSE(folder.exists("batidas.tmp"));

    // A second collection finds nothing new.
    DialogRecorder boxes;
    EquipmentSettings settings;
    ClockLibrary &library = builtClockLibrary();
    RecordedPauses pauses;
    TForm1 window(settings, "7", folder.path(), library, CollectionRun::Options{pauses.function()});
    EXPECT_EQ(runCollectorWindow(window), QStringLiteral("Não existem marcações a serem coletadas"));
    EXPECT_EQ(window.exitStatus(), std::optional(ExitStatus::kCollected));
    // Nothing new, and nothing of the earlier file: the host would book it twice,
    // or, after a run of another clock, to the wrong one.
    EXPECT_EQ(folder.read("batidas.txt"), "");
}

// A 671 clock's collection, in many parts, leaves the host exactly its
// marking lines, whole (50 characters, the CPF at 35 to 46).
TEST_F(Suite, a671CollectionLeavesTheHostExactlyItsMarkingLines)
{
    QProcess seed;
    seed.start(Emulator::program(), {"seed", "--data", clockData.file("671"), "--portaria", "671"});
    ASSERT_TRUE(seed.waitForFinished(60000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();
    Emulator clock671(clockData.file("671"), {"--part-bytes", "16384"});
    ASSERT_TRUE(clock671.punch("05185738502", {}, 2000));
    folder.write("Config007.ini", "127.0.0.1\r\n007\r\n" + clock671.port() + "\r\n");

    EXPECT_EQ(collect(), exitCode(ExitStatus::kCollected));
    ASSERT_EQ(builtClockLibrary().coletaMarcacao("127.0.0.1", clock671.port(), folder.file("tudo.txt").toLocal8Bit(),
                                                 "T"),
              7);
    QByteArray markings;
    for (const QByteArray &line : folder.read("tudo.txt").split('\n'))
        if (line.size() > 10 && line[9] == '3')
            markings += line + '\n';
    EXPECT_EQ(markings.count('\n'), 16 + 2000);
    EXPECT_EQ(folder.read("batidas.txt"), markings);
}

struct FaultCase {
    const char *name;
    QStringList faults;
    QString text;
};

KRONODEX_NAMED_CASE(FaultCase)

class SuiteFaults : public Suite, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SuiteFaults, failedCollectionIsReportedAndLosesNothing)
{
    registerEmployees();
    ASSERT_TRUE(clock->punch(kPisJose, {}, 20));
    const FaultCase &c = GetParam();
    if (c.faults == QStringList{"down"})
        clock->stop();
    else
        startClock(c.faults);

    DialogRecorder boxes;
    EquipmentSettings settings;
    ClockLibrary &library = builtClockLibrary();
    RecordedPauses pauses;
    QElapsedTimer timer;
    timer.start();
    TForm1 window(settings, "7", folder.path(), library, CollectionRun::Options{pauses.function()});
    EXPECT_EQ(runCollectorWindow(window), c.text);
    EXPECT_EQ(window.exitStatus(), std::optional(ExitStatus::kCollectionFailed));
    EXPECT_LT(timer.elapsed(), atMostMs(6 * 5000, 3000)); // six attempts, each bounded by the library's wait
    EXPECT_EQ(folder.read("batidas.txt"), "");            // a host that reads it books nothing

    startClock();
    EXPECT_EQ(collect(), exitCode(ExitStatus::kCollected));
    EXPECT_EQ(markingLines().size(), 20);
}

INSTANTIATE_TEST_SUITE_P(Table, SuiteFaults,
                         ::testing::Values(FaultCase{"down", {"down"}, QStringLiteral("Relógio Desconectado")},
                                           FaultCase{
                                               "dropped", {"--drop-after", "200"}, QStringLiteral("Sem resposta")}),
                         CaseName());

TEST_F(Suite, collectorEndsWithAFailureStatusWhenTheClockIsDown)
{
    clock->stop();
    qint64 elapsed = 0;
    EXPECT_EQ(collect(&elapsed), exitCode(ExitStatus::kCollectionFailed));
    EXPECT_LT(elapsed, atMostMs(3000, 7000)); // a second before, six refused connections, two seconds after
    EXPECT_EQ(folder.read("batidas.txt"), "");
}

TEST_F(Suite, anotherLibraryBesideTheProgramsReplacesOurs)
{
    // The programs load the library from their own folder when they start, as
    // on Windows: the system's loader does not look for it.
    const QString elf = folder.file("RecKronodex");
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), elf});
    ASSERT_TRUE(readelf.waitForFinished());
    const QByteArray dynamic = readelf.readAllStandardOutput();
    EXPECT_FALSE(dynamic.contains("[libKronodex.so]")) << dynamic.constData();

    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), folder.file("libKronodex.so")});
    ASSERT_TRUE(nm.waitForFinished());
    QStringList exported;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            exported << QString::fromLatin1(line.split(' ').last());
    EXPECT_EQ(exported, (QStringList{"cadastroEmpresa", "cadastroFuncionario", "coletaMarcacao"}));

    QFile::remove(folder.file("libKronodex.so"));
    QProcess missing;
    missing.start(elf, {QStringLiteral("7")});
    ASSERT_TRUE(missing.waitForFinished(30000)); // its box closes after 10 s
    EXPECT_EQ(missing.exitCode(), exitCode(ExitStatus::kCollectorError));
    EXPECT_TRUE(missing.readAllStandardError().contains(
        "libKronodex.so': o arquivo n\xc3\xa3o est\xc3\xa1 na pasta dos programas."));
}

// Started by the host with nobody at the screen, the collector never waits on a
// box: it closes by itself, the text goes to standard error, and the program ends.
TEST(CollectorUnattendedSlow, errorBoxClosesByItselfAndTheProgramEnds)
{
    TestFolder folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(KRONODEX_BIN_DIR "/RecKronodex"), folder.file("RecKronodex")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KRONODEX_BIN_DIR "/libKronodex.so"), folder.file("libKronodex.so")));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(folder.file("RecKronodex"), {QStringLiteral("../x")});
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_LT(timer.elapsed(), atMostMs(10000, 2000));
    EXPECT_GE(timer.elapsed(), 9000);
    EXPECT_EQ(process.exitCode(), exitCode(ExitStatus::kCollectorError));
    QByteArrayList ours; // Qt may add warnings of its own
    for (const QByteArray &line : process.readAllStandardError().split('\n'))
        if (line.startsWith("RecKronodex: "))
            ours << line;
    ASSERT_EQ(ours.size(), 1);
    EXPECT_TRUE(ours[0].startsWith("RecKronodex: Número do equipamento inválido: '../x'.")) << ours[0].constData();
    // The log says why.
    EXPECT_EQ(folder.entries(),
              (QStringList{"RecKronodex", "RecKronodex.log", "RecKronodex.log.lck", "libKronodex.so"}));
}

// Two collector runs in one folder (a host scheduler that starts one while a
// slow one goes on): the second finds the first at work, touches nothing and
// says so; the first brings every marking. The lock file left behind blocks
// no later run.
TEST_F(Suite, aSecondRunInTheSameFolderTouchesNothing)
{
    registerEmployees();
    ASSERT_TRUE(clock->punch(kPisJose, {}, 20));
    startClock({"--delay", "3000"}); // the first run is still at it when the second starts
    QProcess first;
    first.start(folder.file("RecKronodex"), {QStringLiteral("7")});
    ASSERT_TRUE(first.waitForStarted());
    // Its record of the run is there once it holds the lock, about a second after it starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return folder.exists("coleta007.andamento"); }, 30000));

    QProcess second;
    second.start(folder.file("RecKronodex"), {QStringLiteral("7")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), exitCode(ExitStatus::kCollectionFailed));
    EXPECT_TRUE(second.readAllStandardError().contains("RecKronodex: Outra coleta está em andamento nesta pasta"));

    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), exitCode(ExitStatus::kCollected));
    EXPECT_EQ(markingLines().size(), 20);
    EXPECT_FALSE(folder.exists("batidas.tmp"));

    ASSERT_TRUE(folder.exists("coleta.lock"));
    startClock();
    EXPECT_EQ(collect(), exitCode(ExitStatus::kCollected));
}

struct FileSizeCase {
    const char *name;
    bool largeSetAside; // markings over the limit wait, set aside by an earlier run; the clock has nothing new
    int status;
    QByteArray reason; // on standard error
};

KRONODEX_NAMED_CASE(FileSizeCase)

class SuiteFileSizeLimit : public Suite, public ::testing::WithParamInterface<FileSizeCase> {};

// A write past the file size limit (a quota, a small disk) fails with its
// reason, like any failed write: it does not end the program without a word,
// and leaves no work file behind.
TEST_P(SuiteFileSizeLimit, writesPastTheLimitFailInWords)
{
    const FileSizeCase &c = GetParam();
    registerEmployees();
    QByteArray earlier;
    if (c.largeSetAside) {
        ASSERT_EQ(collect(), exitCode(ExitStatus::kCollected)); // nothing left to collect
        for (int i = 0; i < 3000; ++i)
            earlier += QByteArray::number(100 + i).rightJustified(9, '0') + "3161220260800012012345672\r\n";
        folder.write("batidas007.pendentes", earlier);
    } else {
        ASSERT_TRUE(clock->punch(kPisJose, {}, 5000));
    }
    QProcess process;
    process.setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL); // as a program started by the host finds it
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    process.start(folder.file("RecKronodex"), {QStringLiteral("7")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.status);
    EXPECT_TRUE(process.readAllStandardError().contains(c.reason));
    if (c.largeSetAside)
        EXPECT_EQ(folder.read("batidas007.pendentes"), earlier); // for a run that can write it
    else
        EXPECT_EQ(folder.read("batidas.txt"), "");
    for (const QString &entry : folder.entries())
        EXPECT_FALSE(entry.endsWith(QStringLiteral(".part")) || entry.endsWith(QStringLiteral(".tmp")))
            << entry.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, SuiteFileSizeLimit,
                         ::testing::Values(FileSizeCase{"handover", true, exitCode(ExitStatus::kCollectorError),
                                                        "o arquivo passou do tamanho permitido"},
                                           FileSizeCase{"collection", false, exitCode(ExitStatus::kCollectionFailed),
                                                        ""}),
                         CaseName());
