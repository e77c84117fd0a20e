// The clock library is found at run time: whatever lies beside the programs
// under its name either works or is named with what is wrong with it.

#include "shared/clock/LoadedClockLibrary.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct Unusable {
    const char *name;
    QByteArray bytes;   // laid as libKronodex.so; null: none
    QString copiedFrom; // or this file
    QString why;
};
KRONODEX_NAMED_CASE(Unusable)

// A PE header of machine (0x14c i386, 0x8664 x86-64).
QByteArray peHeader(char low, char high)
{
    QByteArray head(128, '\0');
    head[0] = 'M';
    head[1] = 'Z';
    head[60] = 64;
    head.replace(64, 6, QByteArray("PE\0\0", 4) + low + high);
    return head;
}

class UnusableLibraries : public ::testing::TestWithParam<Unusable> {};

TEST_P(UnusableLibraries, sayWhatIsWrong)
{
    TestFolder folder;
    if (!GetParam().copiedFrom.isEmpty())
        ASSERT_TRUE(QFile::copy(GetParam().copiedFrom, folder.file("libKronodex.so")));
    else if (!GetParam().bytes.isNull())
        folder.write("libKronodex.so", GetParam().bytes);
    const auto loaded = LoadedClockLibrary::load(folder.path());
    EXPECT_FALSE(loaded.library);
    EXPECT_EQ(loaded.error, QStringLiteral("Não foi possível usar a biblioteca do relógio '%1': %2.")
                                .arg(folder.file("libKronodex.so"), GetParam().why));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnusableLibraries,
    ::testing::Values(
        Unusable{"missing", QByteArray(), {}, QStringLiteral("o arquivo não está na pasta dos programas")},
        Unusable{"notALibrary", "texto", {}, QStringLiteral("não é uma biblioteca que este sistema possa carregar")},
        Unusable{"elf32",
                 QByteArray("\x7f"
                            "ELF\x01\x01\x01",
                            7) +
                     QByteArray(57, '\0'),
                 {},
                 QStringLiteral("é de 32 bits; estes programas são de 64 bits")},
        Unusable{"peBesideLinuxPrograms",
                 peHeader('\x64', '\x86'),
                 {},
                 QStringLiteral("é uma biblioteca do Windows, não do Linux")},
        Unusable{"withoutTheFunctions", QByteArray(), QStringLiteral(KRONODEX_BIN_DIR "/incomplete/libKronodex.so"),
                 QStringLiteral("não tem a função cadastroEmpresa")}),
    CaseName());

} // namespace

TEST(LoadedClockLibrary, ourOwnLoadsAndAFolderOfItsNameIsNamed)
{
    EXPECT_TRUE(LoadedClockLibrary::load(QStringLiteral(KRONODEX_BIN_DIR)).library);
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir("libKronodex.so"));
    EXPECT_TRUE(LoadedClockLibrary::load(folder.path()).error.endsWith(QStringLiteral("': não é um arquivo.")));
}
