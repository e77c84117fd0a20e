// libKronodex.so against a real SimKronodex on loopback.

#include "dll1510/Kronodex.h"
#include "kronodex/library/ClockCall.h"
#include "tests/support/AfdReader.h"
#include "tests/support/CaseName.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/Emulator.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ThrottlingProxy.h"
#include "tests/support/TimeBounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <future>

namespace {

const char *const kCnpj = "11222333000181";
const char *const kPis = "12012345672";
const char *const kPis2 = "12345678900";

class Library : public ::testing::Test {
protected:
    TestFolder folder;
    std::unique_ptr<Emulator> clock;

    void SetUp() override { clock = std::make_unique<Emulator>(folder.file("clock")); }
    // Read at each call: a restart may have moved the clock to another port.
    QByteArray port() const { return clock->port(); }
    QByteArray out(const char *name = "batidas.txt") const { return folder.file(name).toLocal8Bit(); }

    int empresa(const char *type = "1", const char *id = kCnpj, const char *name = "Padaria S\xe3o Jo\xe3o Ltda",
                const char *address = "Rua das Flores, 100")
    {
        return cadastroEmpresa("127.0.0.1", port(), type, id, "", name, address);
    }
    int funcionario(const char *operation, const char *pis, const char *name = "Jos\xe9 da Silva",
                    const char *badge = "00001234")
    {
        return cadastroFuncionario("127.0.0.1", port(), operation, pis, name, badge);
    }
    int coleta(const char *kind = "N") { return coletaMarcacao("127.0.0.1", port(), out(), kind); }
    QByteArrayList collectedLines() const { return folder.read("batidas.txt").split('\n'); }
};

using afdreader::recordsOfType;

} // namespace

TEST_F(Library, registrationsLandAndComeBackInTheAfd)
{
    ASSERT_TRUE(clock->adjust("16/12/2026 08:00"));
    EXPECT_EQ(empresa(), 15);
    EXPECT_EQ(funcionario("I", kPis), 13);
    EXPECT_EQ(funcionario("I", kPis2, "Maria Concei\xe7\xe3o"), 13);
    EXPECT_EQ(funcionario("I", kPis), 13); // a repeated send updates, never fails
    ASSERT_TRUE(clock->punch(kPis, "16/12/2026 08:00", 3));

    EXPECT_EQ(coleta("N"), 7);
    const QByteArray afd = folder.read("batidas.txt");
    EXPECT_TRUE(afd.endsWith("\r\n"));
    EXPECT_FALSE(afd.contains("\r\r"));
    const QByteArrayList lines = afd.split('\n');
    EXPECT_TRUE(lines.first().startsWith("0000000001"
                                         "1"
                                         "11222333000181"));
    EXPECT_EQ(recordsOfType(afd, '2').size(), 1);
    EXPECT_EQ(recordsOfType(afd, '5').size(), 3);
    EXPECT_TRUE(recordsOfType(afd, '5')[1].contains("Maria Concei\xe7\xe3o")); // Windows-1252 kept
    EXPECT_TRUE(recordsOfType(afd, '5')[2].mid(22, 1) == "A");
    const QByteArrayList markings = recordsOfType(afd, '3');
    ASSERT_EQ(markings.size(), 3);
    EXPECT_EQ(markings[0], "000000006316122026080001201234567"
                           "2");
    EXPECT_EQ(markings[2].mid(10, 12), "161220260802");
    EXPECT_EQ(recordsOfType(afd, '4').size(), 1);
    EXPECT_EQ(lines.value(lines.size() - 2).trimmed(), "999999999"
                                                       "000000001"
                                                       "000000003"
                                                       "000000001"
                                                       "000000003"
                                                       "9");
    EXPECT_EQ(afdreader::problems(afd), QStringList());
    EXPECT_EQ(folder.entries(), (QStringList{"batidas.txt", "clock"})); // no work file left
}

TEST_F(Library, newCollectionsBringOnlyWhatIsNewAndAllBringsEverything)
{
    ASSERT_EQ(funcionario("I", kPis), 13);
    ASSERT_TRUE(clock->punch(kPis));
    EXPECT_EQ(coleta("N"), 7);
    folder.write("batidas.txt", "kept");
    EXPECT_EQ(coleta("N"), 8);
    EXPECT_EQ(folder.read("batidas.txt"), "kept"); // nothing new leaves the file as it was
    EXPECT_EQ(coleta("T"), 7);
    EXPECT_EQ(recordsOfType(folder.read("batidas.txt"), '3').size(), 1);
    ASSERT_TRUE(clock->punch(kPis));
    EXPECT_EQ(coleta("N"), 7);
    const QByteArray afd = folder.read("batidas.txt");
    EXPECT_EQ(recordsOfType(afd, '3').size(), 1);
    EXPECT_EQ(recordsOfType(afd, '5').size(), 0);
}

TEST_F(Library, writesRelativeToTheCurrentDirectory)
{
    ASSERT_EQ(funcionario("I", kPis), 13);
    {
        CurrentDirectory inFolder(folder.path());
        EXPECT_EQ(coletaMarcacao("localhost", port(), "relative.TXT", "T"), 7);
    }
    EXPECT_TRUE(folder.exists("relative.TXT"));
}

TEST(LibraryAddresses, ipv6)
{
    TestFolder folder;
    Emulator clock(folder.file("clock"), {"--listen", "::1"});
    EXPECT_EQ(cadastroFuncionario("::1", clock.port(), "I", kPis, "Nome", "00000001"), 13);
    EXPECT_EQ(cadastroFuncionario("127.0.0.1", clock.port(), "I", kPis, "Nome", "00000001"), 10);
}

TEST_F(Library, restartKeepsRecordsAndTheCollectedMark)
{
    ASSERT_EQ(empresa(), 15);
    ASSERT_EQ(funcionario("I", kPis), 13);
    ASSERT_EQ(coleta("N"), 7);
    ASSERT_TRUE(clock->punch(kPis));
    clock->restart();
    EXPECT_EQ(funcionario("A", kPis, "Jos\xe9 da Silva Filho"), 13); // still known
    EXPECT_EQ(coleta("N"), 7);
    const QByteArray afd = folder.read("batidas.txt");
    EXPECT_EQ(recordsOfType(afd, '3').size(), 1);
    EXPECT_EQ(recordsOfType(afd, '5').size(), 1);
    EXPECT_TRUE(afd.startsWith("0000000001"
                               "1"
                               "11222333000181")); // the employer heads it
}

TEST_F(Library, droppedCollectionLeavesNoFileAndLosesNoMarking)
{
    ASSERT_EQ(funcionario("I", kPis), 13);
    ASSERT_TRUE(clock->punch(kPis, {}, 50));
    clock->restart({"--drop-after", "300"});
    EXPECT_EQ(coleta("N"), 6);
    EXPECT_TRUE(folder.entries() == QStringList{"clock"}) << folder.entries().join(' ').toStdString();
    clock->restart();
    EXPECT_EQ(coleta("N"), 7);
    EXPECT_EQ(recordsOfType(folder.read("batidas.txt"), '3').size(), 50);
}

TEST_F(Library, clockFaultsGiveTheirCodes)
{
    clock->restart({"--refuse-writes"});
    EXPECT_EQ(funcionario("I", kPis), 12);
    clock->restart({"--delay", "300"});
    EXPECT_EQ(funcionario("I", kPis), 13); // slow, but within the bound
    EXPECT_EQ(funcionario("E", kPis2), 1); // nobody to exclude
    EXPECT_EQ(funcionario("E", kPis), 13);
}

// NSR by NSR, the markings of an AFD file: repeats and gaps show.
QList<qulonglong> markingNsrs(const QByteArray &afd)
{
    QList<qulonglong> nsrs;
    for (const QByteArray &line : recordsOfType(afd, '3'))
        nsrs.append(line.left(9).toULongLong());
    return nsrs;
}

QList<qulonglong> range(qulonglong first, qulonglong last)
{
    QList<qulonglong> nsrs;
    for (qulonglong nsr = first; nsr <= last; ++nsr)
        nsrs.append(nsr);
    return nsrs;
}

// A backlog larger than one part drains part after part on one connection,
// into one AFD file (one header, one trailer counting everything), and the
// clock is told of the last one.
TEST_F(Library, aBacklogOfManyPartsComesWholeInOneCall)
{
    ASSERT_EQ(empresa(), 15);
    ASSERT_EQ(funcionario("I", kPis), 13);
    ASSERT_TRUE(clock->punch(kPis, {}, 3000)); // from now on, a minute apart: over two days
    clock->restart({"--part-bytes", "8192"});
    EXPECT_EQ(coleta("T"), 7);
    const QByteArray afd = folder.read("batidas.txt");
    EXPECT_EQ(afdreader::problems(afd).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_EQ(markingNsrs(afd), range(3, 3002));
    EXPECT_EQ(recordsOfType(afd, '1').size(), 1);
    EXPECT_EQ(afd.count("\n999999999"), 1);
    EXPECT_EQ(coleta("N"), 8);
}

// The clock keeps its own time, as a real one: an adjustment is a type 4
// record and moves every stamp after it, across a restart; a punch dated
// before the clock's last record, or after its present, is refused and leaves
// nothing; markings that run past the present move the clock on.
TEST_F(Library, theClockKeepsItsOwnTimeAndGoesBackOnlyThroughAnAdjustment)
{
    const auto minute = [](const QDateTime &moment) { return moment.toString(QStringLiteral("dd/MM/yyyy HH:mm")); };
    const auto stamp = [](const QByteArray &record, int position = 11) {
        return afdreader::dateTimeAt(record, position);
    };
    ASSERT_EQ(funcionario("I", kPis), 13);
    ASSERT_TRUE(clock->punch(kPis));
    const QDateTime back = QDateTime::currentDateTime().addSecs(-2 * 3600);
    ASSERT_TRUE(clock->adjust(minute(back)));
    clock->restart();
    ASSERT_TRUE(clock->punch(kPis));
    EXPECT_FALSE(clock->punch(kPis, minute(back.addSecs(-60))));            // before the last record
    EXPECT_FALSE(clock->punch(kPis, minute(QDateTime::currentDateTime()))); // the clock's future
    EXPECT_FALSE(clock->adjust(QStringLiteral("31/02/2026 08:00")));
    ASSERT_TRUE(clock->punch(kPis, {}, 3)); // the clock moves on to the last
    ASSERT_TRUE(clock->punch(kPis));        // not before them
    EXPECT_EQ(coleta("T"), 7);

    const QByteArray afd = folder.read("batidas.txt");
    EXPECT_EQ(afdreader::problems(afd).join(QStringLiteral("; ")).toStdString(), "");
    const QByteArrayList adjustments = recordsOfType(afd, '4');
    ASSERT_EQ(adjustments.size(), 1);
    EXPECT_LE(qAbs(stamp(adjustments[0]).secsTo(QDateTime::currentDateTime())), 180); // the time before
    EXPECT_EQ(adjustments[0].mid(22, 12), back.toString(QStringLiteral("ddMMyyyyHHmm")).toLatin1());
    const QByteArrayList markings = recordsOfType(afd, '3');
    ASSERT_EQ(markings.size(), 6); // the refused punches recorded nothing
    for (int i = 1; i < markings.size(); ++i) {
        const qint64 afterAdjustment = stamp(adjustments[0], 23).secsTo(stamp(markings[i]));
        EXPECT_GE(afterAdjustment, 0) << i;
        EXPECT_LE(afterAdjustment, 4 * 60 + 120) << i; // two hours back, whatever the restart
    }
    EXPECT_EQ(stamp(markings[2]).secsTo(stamp(markings[4])), 120); // a minute apart
}

// A part that breaks off after others came whole: those are kept, but the
// clock is not told of them, so they come again next time; nothing is lost.
// The whole parts before one that breaks off are kept and confirmed: a link
// that always breaks at the same place drains the backlog run after run, and
// no marking comes twice.
TEST_F(Library, aLinkThatAlwaysBreaksAtTheSamePlaceStillDrainsTheBacklog)
{
    ASSERT_EQ(funcionario("I", kPis), 13);
    ASSERT_TRUE(clock->punch(kPis, {}, 1000));
    clock->restart({"--part-bytes", "8192", "--drop-after", "20000"});
    QList<qulonglong> received;
    int runs = 0;
    for (; runs < 6 && coleta("N") == 7; ++runs) {
        const QList<qulonglong> kept = markingNsrs(folder.read("batidas.txt"));
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(kept, range(kept.first(), kept.last()));
        received += kept;
        EXPECT_EQ(folder.entries(), (QStringList{"batidas.txt", "clock"}));
    }
    EXPECT_GT(runs, 1); // it did break
    EXPECT_EQ(received, range(2, 1001));
    EXPECT_EQ(coleta("N"), 8);
}

struct BrokenAnswer {
    const char *name;
    QStringList faults;
};
KRONODEX_NAMED_CASE(BrokenAnswer)

class LibraryBrokenAnswers : public Library, public ::testing::WithParamInterface<BrokenAnswer> {};

// A data answer without records, or whose trailer does not count what came,
// is not a collection: the earlier file stays, and so does the clock's mark.
TEST_P(LibraryBrokenAnswers, areNeitherWrittenNorConfirmed)
{
    ASSERT_EQ(funcionario("I", kPis), 13);
    ASSERT_TRUE(clock->punch(kPis, {}, 30));
    folder.write("batidas.txt", "da coleta anterior\r\n");
    clock->restart(GetParam().faults);
    EXPECT_EQ(coleta("N"), 6);
    EXPECT_EQ(folder.read("batidas.txt"), "da coleta anterior\r\n");
    EXPECT_EQ(folder.entries(), (QStringList{"batidas.txt", "clock"}));
    clock->restart();
    EXPECT_EQ(coleta("N"), 7);
    EXPECT_EQ(markingNsrs(folder.read("batidas.txt")), range(2, 31));
}

INSTANTIATE_TEST_SUITE_P(Table, LibraryBrokenAnswers,
                         ::testing::Values(BrokenAnswer{"empty", {"--bad-afd", "empty"}},
                                           BrokenAnswer{"lyingTrailer", {"--bad-afd", "trailer"}}),
                         CaseName());

TEST_F(Library, blanksAroundTheAddressAndThePortDoNotCount)
{
    const QByteArray spaced = " " + port() + "\t";
    EXPECT_EQ(cadastroFuncionario(" 127.0.0.1 ", spaced, "I", kPis, "Nome", "00000001"), 13);
    EXPECT_EQ(coletaMarcacao("\t127.0.0.1", spaced, out(), "N"), 7);
}

class LibrarySlow : public Library {};

// Once the file is in place the markings are the host's: an answer to the
// confirmation that comes too late (the clock has moved its mark meanwhile)
// changes nothing, and nothing is collected twice or lost.
TEST_F(LibrarySlow, aLateConfirmationAnswerStillMeansReceived)
{
    ASSERT_EQ(funcionario("I", kPis), 13);
    ASSERT_TRUE(clock->punch(kPis, {}, 100));
    clock->restart({"--confirm-delay", "7000"});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(coleta("N"), 7);
    EXPECT_LT(timer.elapsed(), 7000);
    EXPECT_EQ(markingNsrs(folder.read("batidas.txt")), range(2, 101));
    ASSERT_TRUE(clock->punch(kPis));
    EXPECT_EQ(coleta("N"), 7);
    EXPECT_EQ(markingNsrs(folder.read("batidas.txt")), range(102, 102));
}

// A backlog far larger than 60 s of a slow link carries: a million markings
// (36 MB) at 300 KB/s arrive whole within six calls, none over 150 s, with
// nothing lost, skipped or repeated.
TEST_F(LibrarySlow, aLargeBacklogDrainsOverASlowLinkWithinSixCalls)
{
    ASSERT_EQ(funcionario("I", kPis), 13);
    ASSERT_TRUE(clock->punch(kPis, {}, 1000000));
    const ThrottlingProxy link(port(), 300000);
    QList<qulonglong> collected;
    int code = 0;
    for (int call = 1; call <= 6 && code != 8; ++call) {
        QElapsedTimer timer;
        timer.start();
        code = coletaMarcacao("127.0.0.1", link.port(), out(), "N");
        EXPECT_LT(timer.elapsed(), atMostMs(kronodex::kDrainTimeout.count(), 20000)) << "call " << call;
        ASSERT_TRUE(code == 7 || code == 8) << "call " << call << ": " << code;
        if (code == 7)
            collected += markingNsrs(folder.read("batidas.txt"));
        if (collected.size() == 1000000)
            break;
    }
    EXPECT_EQ(collected, range(2, 1000001));
}

TEST_F(LibrarySlow, silentClockIsAnsweredWithinTheBound)
{
    clock->restart({"--silent"});
    QElapsedTimer timer;
    timer.start();
    auto employer = std::async(std::launch::async, [&] { return empresa(); });
    auto employee = std::async(std::launch::async, [&] { return funcionario("I", kPis); });
    auto collection = std::async(std::launch::async, [&] { return coleta("N"); });
    EXPECT_EQ(employer.get(), 14);
    EXPECT_EQ(employee.get(), 11);
    EXPECT_EQ(collection.get(), 6);
    EXPECT_LT(timer.elapsed(), atMostMs(kronodex::kSilenceTimeout.count(), 3000));
    EXPECT_FALSE(folder.exists("batidas.txt"));
}

TEST_F(Library, unreachableClockIsDisconnected)
{
    clock->stop(); // a closed port
    const QByteArray closed = port();
    for (const char *badPort : {closed.constData(), "0", "65536", "abc", "-1"}) {
        EXPECT_EQ(cadastroEmpresa("127.0.0.1", badPort, "1", kCnpj, "", "Empresa", "Rua"), 13) << badPort;
        EXPECT_EQ(cadastroFuncionario("127.0.0.1", badPort, "I", kPis, "Nome", "00000001"), 10) << badPort;
        EXPECT_EQ(coletaMarcacao("127.0.0.1", badPort, out(), "N"), 4) << badPort;
    }
    EXPECT_EQ(coletaMarcacao("relogio.invalid", "7510", out(), "N"), 4);
    EXPECT_EQ(coletaMarcacao("", "", out(), "N"), 4);
    EXPECT_EQ(coletaMarcacao(nullptr, nullptr, out(), "N"), 4);
}

struct LocalRefusal {
    const char *what;
    std::function<int()> call;
    int code;
};

TEST(LibraryChecks, refusalsComeBeforeAnythingIsSent)
{
    // No clock listens on port 1: each of these is answered by the library itself.
    const char *h = "127.0.0.1", *p = "1";
    const std::string longName(151, 'x'), longAddress(101, 'x'), longEmployee(53, 'x');
    const LocalRefusal cases[] = {
        {"CNPJ check digit", [&] { return cadastroEmpresa(h, p, "1", "11222333000182", "", "E", "R"); }, 1},
        {"CNPJ length", [&] { return cadastroEmpresa(h, p, "1", "1122233300018", "", "E", "R"); }, 2},
        {"CNPJ lowercase", [&] { return cadastroEmpresa(h, p, "1", "12abc34501de35", "", "E", "R"); }, 1},
        {"CPF check digit", [&] { return cadastroEmpresa(h, p, "2", "12345678900", "", "E", "R"); }, 3},
        {"CPF length", [&] { return cadastroEmpresa(h, p, "2", "1234567890", "", "E", "R"); }, 4},
        {"identifier type", [&] { return cadastroEmpresa(h, p, "3", "11222333000181", "", "E", "R"); }, 5},
        {"CEI letters", [&] { return cadastroEmpresa(h, p, "1", kCnpj, "12345678901a", "E", "R"); }, 6},
        {"CEI length", [&] { return cadastroEmpresa(h, p, "1", kCnpj, "123", "E", "R"); }, 7},
        {"empty name", [&] { return cadastroEmpresa(h, p, "1", kCnpj, "", "", "R"); }, 8},
        {"long name", [&] { return cadastroEmpresa(h, p, "1", kCnpj, "", longName.c_str(), "R"); }, 9},
        {"control character", [&] { return cadastroEmpresa(h, p, "1", kCnpj, "", "E\tF", "R"); }, 10},
        {"undefined byte", [&] { return cadastroEmpresa(h, p, "1", kCnpj, "", "E", "R\x81"); }, 10},
        {"empty address", [&] { return cadastroEmpresa(h, p, "1", kCnpj, "", "E", ""); }, 11},
        {"long address", [&] { return cadastroEmpresa(h, p, "1", kCnpj, "", "E", longAddress.c_str()); }, 12},
        {"null pointers", [&] { return cadastroEmpresa(h, p, nullptr, nullptr, nullptr, nullptr, nullptr); }, 5},
        {"operation", [&] { return cadastroFuncionario(h, p, "X", kPis, "N", "00000001"); }, 1},
        {"PIS length", [&] { return cadastroFuncionario(h, p, "I", "012012345672", "N", "00000001"); }, 2},
        {"neither PIS nor CPF", [&] { return cadastroFuncionario(h, p, "I", "12012345673", "N", "00000001"); }, 3},
        // The clock decides whether it takes a PIS or a CPF, and a lettered CNPJ:
        // these go to it (and find no clock).
        {"a CPF goes on", [&] { return cadastroFuncionario(h, p, "I", "39053344705", "N", "00000001"); }, 10},
        {"a lettered CNPJ goes on", [&] { return cadastroEmpresa(h, p, "1", "12ABC34501DE35", "", "E", "R"); }, 13},
        {"empty employee", [&] { return cadastroFuncionario(h, p, "I", kPis, "", "00000001"); }, 4},
        {"long employee", [&] { return cadastroFuncionario(h, p, "I", kPis, longEmployee.c_str(), "00000001"); }, 5},
        {"employee control", [&] { return cadastroFuncionario(h, p, "I", kPis, "Jo\x7f", "00000001"); }, 6},
        {"empty badge", [&] { return cadastroFuncionario(h, p, "I", kPis, "N", ""); }, 7},
        {"badge length", [&] { return cadastroFuncionario(h, p, "I", kPis, "N", "123456789"); }, 8},
        {"badge letters", [&] { return cadastroFuncionario(h, p, "I", kPis, "N", "0000123A"); }, 9},
        {"null employee", [&] { return cadastroFuncionario(h, p, nullptr, nullptr, nullptr, nullptr); }, 1},
        {"empty file name", [&] { return coletaMarcacao(h, p, "", "N"); }, 1},
        {"null file name", [&] { return coletaMarcacao(h, p, nullptr, "N"); }, 1},
        {"other extension", [&] { return coletaMarcacao(h, p, "batidas.csv", "N"); }, 2},
        {"no extension", [&] { return coletaMarcacao(h, p, "batidas", "N"); }, 3},
        {"dot only", [&] { return coletaMarcacao(h, p, "batidas.", "N"); }, 3},
        {"dot in folder", [&] { return coletaMarcacao(h, p, "pasta.txt/batidas", "N"); }, 3},
        {"collection kind", [&] { return coletaMarcacao(h, p, "batidas.txt", "X"); }, 5},
        {"null kind", [&] { return coletaMarcacao(h, p, "batidas.txt", nullptr); }, 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.call(), c.code) << c.what;
}

// Each call writes a work file of its own, created anew. One that a call of an
// ended process left behind (a link included) goes, never followed; a running
// process's is left alone.
TEST_F(Library, workFilesOfOtherCallsAreLeftAloneAndDeadOnesGo)
{
    ASSERT_EQ(funcionario("I", kPis), 13);
    QProcess ended;
    ended.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
    ASSERT_TRUE(ended.waitForStarted());
    const QString dead = QString::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished());
    TestFolder outside;
    outside.write("alvo.txt", "intocado");
    folder.write("batidas.txt." + dead + "-0.part", "de uma coleta interrompida");
    ASSERT_TRUE(QFile::link(outside.file("alvo.txt"), folder.file("batidas.txt." + dead + "-1.part")));
    folder.write("batidas.txt.1-0.part", "de uma coleta em andamento"); // process 1 always runs
    // Numbers that no process can have.
    folder.write("batidas.txt.0-0.part", "de ninguém");
    folder.write("batidas.txt.4294967295-0.part", "de ninguém");
    // An earlier process with this one's number left 16 (a number reused, as in a container).
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (int sequence = 0; sequence < 16; ++sequence)
        folder.write("batidas.txt." + self + "-" + QString::number(sequence) + ".part", "de um processo anterior");

    EXPECT_EQ(coleta("T"), 7);
    EXPECT_EQ(outside.read("alvo.txt"), "intocado");
    EXPECT_EQ(folder.read("batidas.txt.1-0.part"), "de uma coleta em andamento");
    EXPECT_EQ(folder.entries(), (QStringList{"batidas.txt", "batidas.txt.1-0.part", "clock"}));
    EXPECT_FALSE(QFileInfo(folder.file("batidas.txt")).isSymLink());
    EXPECT_EQ(recordsOfType(folder.read("batidas.txt"), '5').size(), 1);
}
