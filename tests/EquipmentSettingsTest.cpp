/*
 * Checks that ConfigLer and ConfigGravar carry the address, the equipment number and the port
 * between an EquipmentSettings and a three-line file. Reading is driven by two tables: contents
 * that are taken, and contents refused with SettingsFileError. Writing is checked by the bytes
 * that reach the disk and by blocking it at different steps, after which the test looks at what
 * the folder still holds. The file is found through Caminho and ArquivoConfig, so both must lead
 * to what the test prepared.
 */
#include "shared/EquipmentSettings.h"
#include "shared/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/CurrentDirectory.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TimeBounds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The default number makes configFileName yield Config007.ini, the name the tests spell out when
// they prepare or inspect the file. NumEquip holds 007 before any read, which is why cases that
// keep the number expect it back.
EquipmentSettings settingsIn(const TestFolder &folder, const QByteArray &numEquip = "007")
{
    EquipmentSettings settings;
    settings.Caminho = folder.path();
    settings.NumEquip = numEquip;
    settings.ArquivoConfig = configFileName(numEquip);
    return settings;
}

struct ReadCase {
    const char *name;
    QByteArray file; // empty: no file at all
    ConfigReadMode mode;
    QByteArray ip, numEquip, porta;
};

// Names the case in test listings instead of dumping its bytes.
KRONODEX_NAMED_CASE(ReadCase)

class ConfigLerTest : public ::testing::TestWithParam<ReadCase> {};

} // namespace

TEST_P(ConfigLerTest, readsTheThreeLines)
{
    const ReadCase &c = GetParam();
    TestFolder folder;
    if (!c.file.isNull())
        folder.write("Config007.ini", c.file);
    EquipmentSettings settings = settingsIn(folder);
    // Neither value occurs in the table's files, so the result shows where it came from. No row
    // expects the stale address back: it goes even when the file is missing.
    settings.IP = "stale";
    settings.Porta = "1";
    ConfigLer(settings, c.mode);
    EXPECT_EQ(settings.IP, c.ip);
    EXPECT_EQ(settings.NumEquip, c.numEquip);
    EXPECT_EQ(settings.Porta, c.porta);
}

// This mode spares the port as well as the number: with a missing file they stay 1 and 007, while
// clearAll leaves both empty.
static const auto keep = ConfigReadMode::KeepEquipmentNumber;
static const auto clearAll = ConfigReadMode::ClearAll;

// An empty or absent line gives no value: after three bare CR LF the number and the port are those
// held before, and the address is empty because it was cleared first. Bytes are taken as they are,
// spaces and non-ASCII included. The bound of 65,536 leaves out the line ending, so that many
// letters and a CR LF pass. A fourth line is held to neither rule, here with 70,000 characters and
// a NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigLerTest,
    ::testing::Values(
        ReadCase{"crlf", "10.0.0.5\r\n012\r\n3000\r\n", keep, "10.0.0.5", "012", "3000"},
        ReadCase{"lf", "relogio.local\n012\n3000\n", clearAll, "relogio.local", "012", "3000"},
        ReadCase{"noFinalLineEnd", "a\r\nb\r\nc", keep, "a", "b", "c"},
        ReadCase{"oneLineKeeps", "10.0.0.5", keep, "10.0.0.5", "007", "1"},
        ReadCase{"oneLineClears", "10.0.0.5\r\n", clearAll, "10.0.0.5", "", ""},
        ReadCase{"emptyLinesLeaveValues", "\r\n\r\n\r\n", keep, "", "007", "1"},
        ReadCase{"emptyFirstLine", "\r\n012\r\n", clearAll, "", "012", ""},
        ReadCase{"missingFileKeeps", QByteArray(), keep, "", "007", "1"},
        ReadCase{"missingFileClears", QByteArray(), clearAll, "", "", ""},
        ReadCase{"bytesUntouched", "rel\xf3gio \x80\r\n  7 \r\n 3000 \r\n", keep, "rel\xf3gio \x80", "  7 ", " 3000 "},
        ReadCase{"lineOf64KiB", QByteArray(65536, 'a') + "\r\n", keep, QByteArray(65536, 'a'), "007", "1"},
        ReadCase{"onlyThreeLinesCount", "a\r\nb\r\nc\r\n" + QByteArray(70000, 'x') + QByteArray("\0\r\n", 3), keep, "a",
                 "b", "c"}),
    CaseName());

namespace {

struct RefusedCase {
    const char *name;
    QByteArray file;
    const char *where;   // the line and its value
    const char *problem; // how the message ends
};

KRONODEX_NAMED_CASE(RefusedCase)

class ConfigLerRefuses : public ::testing::TestWithParam<RefusedCase> {};

} // namespace

// Nothing of a refused file is taken: the address is cleared as before any
// read, the rest keeps what it held.
TEST_P(ConfigLerRefuses, aLineTooLongOrHoldingAControlCharacter)
{
    const RefusedCase &c = GetParam();
    TestFolder folder;
    folder.write("Config007.ini", c.file);
    EquipmentSettings settings = settingsIn(folder);
    settings.IP = "stale";
    settings.Porta = "1";
    try {
        ConfigLer(settings, ConfigReadMode::KeepEquipmentNumber);
        FAIL() << "taken";
    } catch (const SettingsFileError &error) {
        // The three texts go into one arg call, which replaces the markers in a single pass;
        // chained calls would also act on a %2 that happened to be in the folder's path.
        EXPECT_EQ(error.message(), QStringLiteral("O arquivo de configurações '%1' não pode ser usado: a linha %2 %3.")
                                       .arg(QDir::toNativeSeparators(folder.file("Config007.ini")),
                                            QString::fromUtf8(c.where), QString::fromUtf8(c.problem)));
    }
    EXPECT_EQ(settings.IP, "");
    EXPECT_EQ(settings.NumEquip, "007");
    EXPECT_EQ(settings.Porta, "1");
}

// A CR belongs to the line ending only right before an LF, so one between a and b is refused with
// code 13. Rows with a NUL pass a length, since a QByteArray made from a plain literal stops at
// the first NUL. The escape row splits its literal because the 7 would otherwise be read as part
// of the hexadecimal escape. The length rows hold 65,537 characters, one past the bound.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigLerRefuses,
    ::testing::Values(
        RefusedCase{"nulInTheAddress", QByteArray("10.0.0.1\0.9\r\n007\r\n7510\r\n", 22), "1 (endereço)",
                    "tem um caractere de controle (código 0)"},
        RefusedCase{"nulInThePort", QByteArray("10.0.0.1\r\n007\r\n75\0\r\n", 19), "3 (porta)",
                    "tem um caractere de controle (código 0)"},
        RefusedCase{"tabAsThePort", "10.0.0.1\r\n007\r\n\t\r\n", "3 (porta)",
                    "tem um caractere de controle (código 9)"},
        RefusedCase{"loneCrInTheAddress", "a\rb\r\n", "1 (endereço)", "tem um caractere de controle (código 13)"},
        RefusedCase{"escapeInTheNumber",
                    "a\r\n0\x1b"
                    "7\r\n",
                    "2 (número do equipamento)", "tem um caractere de controle (código 27)"},
        RefusedCase{"deleteAtTheEnd", "a\r\n7\r\n7510\x7f", "3 (porta)", "tem um caractere de controle (código 127)"},
        RefusedCase{"firstLineOver64KiB", QByteArray(65537, 'a') + "\r\n7\r\n", "1 (endereço)",
                    "tem mais de 65.536 caracteres"},
        RefusedCase{"lastLineOver64KiBWithoutLineEnd", "a\r\n7\r\n" + QByteArray(65537, '7'), "3 (porta)",
                    "tem mais de 65.536 caracteres"},
        RefusedCase{"crLfPastTheBound", QByteArray(65536, 'a') + "b\r\n", "1 (endereço)",
                    "tem mais de 65.536 caracteres"}),
    CaseName());

// A file of any size costs one bounded line: a gigabyte on one line is refused
// without being read whole.
TEST(ConfigLer, aGigabyteOnOneLineIsRefusedUnread)
{
    TestFolder folder;
    {
        QFile file(folder.file("Config007.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing the file fills it with zero bytes up to 1,073,741,824, with no line end
        // anywhere. The zeros break the control character rule too, so the test asks for the error
        // type and not for the message.
        ASSERT_TRUE(file.write("relogio") == 7 && file.resize(qint64(1) << 30)); // sparse where it can be
    }
    EquipmentSettings settings = settingsIn(folder);
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(ConfigLer(settings, ConfigReadMode::ClearAll), SettingsFileError);
    // A reader that took in the whole gigabyte could throw the same error, so only the time tells
    // the two apart.
    EXPECT_LT(timer.elapsed(), atMostMs(0, 1000));
}

TEST(ConfigGravar, writesThreeCrLfLinesAndReadsBack)
{
    TestFolder folder;
    EquipmentSettings settings = settingsIn(folder);
    settings.IP = " 192.168.0.10 ";
    settings.Porta = "3000";
    ConfigGravar(settings);
    EXPECT_EQ(folder.read("Config007.ini"), " 192.168.0.10 \r\n007\r\n3000\r\n");
    EXPECT_EQ(folder.entries(), QStringList{"Config007.ini"}); // no temporary left

    EquipmentSettings readBack = settingsIn(folder);
    readBack.Porta = "held";
    ConfigLer(readBack, ConfigReadMode::ClearAll);
    EXPECT_EQ(readBack.IP, settings.IP);
    EXPECT_EQ(readBack.NumEquip, "007");
    EXPECT_EQ(readBack.Porta, "3000");

    settings.Porta.clear(); // an empty value does not replace what was held
    ConfigGravar(settings);
    // The file's third line is now empty. Read in the mode that keeps values, it leaves the port
    // as it was; ClearAll would have emptied it first.
    EquipmentSettings again = settingsIn(folder);
    again.Porta = "held";
    ConfigLer(again, ConfigReadMode::KeepEquipmentNumber);
    EXPECT_EQ(again.Porta, "held");
}

TEST(ConfigGravar, failedWriteKeepsTheOldFile)
{
    TestFolder folder;
    folder.write("Config007.ini", "old\r\n007\r\n1\r\n");
    // A folder where the temporary file must go makes the write fail even for root.
    ASSERT_TRUE(QDir(folder.path()).mkdir("Config007.ini.tmp"));
    EquipmentSettings settings = settingsIn(folder);
    settings.IP = "new";
    // The new content goes to the .tmp name before it takes the old file's place, so this failure
    // comes before Config007.ini is touched.
    EXPECT_THROW(ConfigGravar(settings), IoError);
    EXPECT_EQ(folder.read("Config007.ini"), "old\r\n007\r\n1\r\n");
}

TEST(ConfigGravar, failedReplaceKeepsTheOldFileAndRemovesTheTemporary)
{
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("Config007.ini/held")); // a non-empty folder cannot be replaced
    EquipmentSettings settings = settingsIn(folder);
    settings.IP = "new";
    // Here the temporary can be written and the failure comes at the last step, so the listing
    // also shows that ConfigGravar removes it when the replacement fails.
    EXPECT_THROW(ConfigGravar(settings), IoError);
    EXPECT_EQ(folder.entries(), QStringList{"Config007.ini"});
}

TEST(ConfigGravar, withoutAFileNameRaisesIoErrorAndWritesNothing)
{
    TestFolder folder;
    EquipmentSettings settings; // a start with a bad argument leaves both empty
    settings.IP = "x";
    // With no folder and no name, a stray write would be relative to the current directory. Making
    // the test's folder current puts such a file where the listing below would show it.
    CurrentDirectory inFolder(folder.path());
    EXPECT_THROW(ConfigGravar(settings), IoError);
    EXPECT_TRUE(folder.entries().isEmpty());
}

TEST(ConfigGravar, fullDiskKeepsTheOldFile)
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    TestFolder folder;
    folder.write("Config007.ini", "old\r\n007\r\n1\r\n");
    EquipmentSettings settings = settingsIn(folder);
    // The address alone is far over the limit of 100, so the write cannot complete. The limit ends
    // with its block, before the files are checked.
    settings.IP = QByteArray(4096, 'x');
    {
        FileSizeLimit fullDisk(100);
        EXPECT_THROW(ConfigGravar(settings), IoError);
    }
    EXPECT_EQ(folder.read("Config007.ini"), "old\r\n007\r\n1\r\n");
    EXPECT_EQ(folder.entries(), QStringList{"Config007.ini"});
}

TEST(ConfigLer, aFolderNamedLikeTheFileIsMissing)
{
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("Config007.ini"));
    EquipmentSettings settings = settingsIn(folder);
    settings.IP = "antes";
    ConfigLer(settings, ConfigReadMode::KeepEquipmentNumber);
    EXPECT_EQ(settings.IP, "");
    EXPECT_EQ(settings.NumEquip, "007");
}

TEST(ConfigGravar, aLinkPlantedAsTheTemporaryFileIsNotFollowed)
{
    TestFolder folder, outside;
    outside.write("alvo.txt", "intocado");
    ASSERT_TRUE(QFile::link(outside.file("alvo.txt"), folder.file("Config007.ini.tmp")));
    EquipmentSettings settings = settingsIn(folder);
    settings.IP = "10.0.0.9";
    ConfigGravar(settings);
    // Writing through the link would have replaced this text.
    EXPECT_EQ(outside.read("alvo.txt"), "intocado");
    EXPECT_EQ(folder.entries(), QStringList{"Config007.ini"});
    EXPECT_TRUE(folder.read("Config007.ini").startsWith("10.0.0.9\r\n"));
}

#ifdef __linux__
// A settings file the system cannot read for a reason outside the table (a
// link to a file that refuses to be read, EINVAL) still says it in Portuguese.
TEST(ConfigLer, aReasonOutsideTheTableIsNamedByItsNumber)
{
    TestFolder folder;
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/clear_refs"), folder.file("Config007.ini")));
    EquipmentSettings settings;
    settings.Caminho = folder.path();
    settings.ArquivoConfig = QStringLiteral("Config007.ini");
    try {
        ConfigLer(settings, ConfigReadMode::ClearAll);
        FAIL() << "read";
    } catch (const IoError &error) {
        EXPECT_TRUE(error.message().endsWith(QStringLiteral(": erro do sistema %1").arg(EINVAL)))
            << error.message().toStdString();
    }
}
#endif
