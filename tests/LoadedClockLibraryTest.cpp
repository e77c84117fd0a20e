// The clock library is found at run time: whatever lies beside the programs
// under its name either works or is named with what is wrong with it.

#include "shared/clock/LoadedClockLibrary.h"
#include "shared/platform/SystemReason.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

constexpr int kBits = int(sizeof(void *) * 8);
constexpr int kOtherBits = kBits == 64 ? 32 : 64;

// The first bytes of an ELF file of class (1: 32 bits, 2: 64 bits), the rest zeros.
QByteArray elfHeader(char elfClass)
{
    QByteArray head(128, '\0');
    head.replace(0, 7,
                 QByteArray("\x7f"
                            "ELF",
                            4) +
                     elfClass + "\x01\x01");
    return head;
}

// A PE header of machine (0x14c i386, 0x8664 x86-64, 0x1c0 ARM).
QByteArray peHeader(quint16 machine)
{
    QByteArray head(128, '\0');
    head[0] = 'M';
    head[1] = 'Z';
    head[60] = 64;
    head.replace(64, 6, QByteArray("PE\0\0", 4) + char(machine & 0xff) + char(machine >> 8));
    return head;
}

// A header of this system's kind, for a width of bits: every check of ours
// passes it at the programs' width, but no system loads it.
QByteArray headerOfThisSystem(int bits)
{
#ifdef _WIN32
    return peHeader(bits == 64 ? 0x8664 : 0x14c);
#else
    return elfHeader(bits == 64 ? 2 : 1);
#endif
}

#ifdef _WIN32
const QString kOtherSystem = QStringLiteral("é uma biblioteca do Linux, não do Windows");
#else
const QString kOtherSystem = QStringLiteral("é uma biblioteca do Windows, não do Linux");
#endif

QByteArray headerOfTheOtherSystem()
{
#ifdef _WIN32
    return elfHeader(kBits == 64 ? 2 : 1);
#else
    return peHeader(kBits == 64 ? 0x8664 : 0x14c);
#endif
}

// A machine of this system's kind that no program here runs on.
QByteArray headerOfAnotherProcessor()
{
#ifdef _WIN32
    return peHeader(0x1c0);
#else
    return elfHeader(3);
#endif
}

// What the system itself says when asked to load path.
QString systemRefusal(const QString &path)
{
#ifdef _WIN32
    const HMODULE module = ::LoadLibraryW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
    const DWORD error = ::GetLastError();
    EXPECT_EQ(module, nullptr);
    return reasonFromWindowsError(error, LoadedClockLibrary::fileName());
#else
    EXPECT_EQ(::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY), nullptr);
    return QString::fromLocal8Bit(::dlerror()).remove(path + QStringLiteral(": "));
#endif
}

QString refusal(const TestFolder &folder, const QString &why)
{
    return QStringLiteral("Não foi possível usar a biblioteca do relógio '%1': %2.")
        .arg(QDir::toNativeSeparators(folder.file(LoadedClockLibrary::fileName())), why);
}

struct Unusable {
    const char *name;
    QByteArray bytes;   // laid under the library's name; null: none
    QString copiedFrom; // or this file
    QString why;
};
KRONODEX_NAMED_CASE(Unusable)

class UnusableLibraries : public ::testing::TestWithParam<Unusable> {};

TEST_P(UnusableLibraries, sayWhatIsWrong)
{
    TestFolder folder;
    if (!GetParam().copiedFrom.isEmpty())
        ASSERT_TRUE(QFile::copy(GetParam().copiedFrom, folder.file(LoadedClockLibrary::fileName())));
    else if (!GetParam().bytes.isNull())
        folder.write(LoadedClockLibrary::fileName(), GetParam().bytes);
    const auto loaded = LoadedClockLibrary::load(folder.path());
    EXPECT_FALSE(loaded.library);
    EXPECT_EQ(loaded.error, refusal(folder, GetParam().why));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnusableLibraries,
    ::testing::Values(
        Unusable{"missing", QByteArray(), {}, QStringLiteral("o arquivo não está na pasta dos programas")},
        Unusable{"notALibrary", "texto", {}, QStringLiteral("não é uma biblioteca que este sistema possa carregar")},
        Unusable{"otherWidth",
                 headerOfThisSystem(kOtherBits),
                 {},
                 QStringLiteral("é de %1 bits; estes programas são de %2 bits").arg(kOtherBits).arg(kBits)},
        Unusable{"otherSystem", headerOfTheOtherSystem(), {}, kOtherSystem},
        Unusable{"otherProcessor",
                 headerOfAnotherProcessor(),
                 {},
                 QStringLiteral("foi feita para outro tipo de processador")},
        Unusable{"withoutTheFunctions", QByteArray(),
                 QStringLiteral(KRONODEX_BIN_DIR "/incomplete/") + LoadedClockLibrary::fileName(),
                 QStringLiteral("não tem a função cadastroEmpresa")}),
    CaseName());

} // namespace

TEST(LoadedClockLibrary, ourOwnLoadsAndAFolderOfItsNameIsNamed)
{
    EXPECT_TRUE(LoadedClockLibrary::load(QStringLiteral(KRONODEX_BIN_DIR)).library);
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(LoadedClockLibrary::fileName()));
    EXPECT_EQ(LoadedClockLibrary::load(folder.path()).error, refusal(folder, QStringLiteral("não é um arquivo")));
}

// A file our checks let through but the system will not load: its reason is
// the system's own (on Windows its message for the error, in its language;
// elsewhere the loader's words), never Qt's English.
TEST(LoadedClockLibrary, aLibraryTheSystemRefusesIsNamedWithTheSystemsReason)
{
    TestFolder folder;
    folder.write(LoadedClockLibrary::fileName(), headerOfThisSystem(kBits));
    const QString system = systemRefusal(folder.file(LoadedClockLibrary::fileName()));
    ASSERT_FALSE(system.isEmpty());
    EXPECT_FALSE(system.startsWith(QStringLiteral("erro do sistema"))) << system.toStdString();
    EXPECT_EQ(LoadedClockLibrary::load(folder.path()).error,
              refusal(folder, QStringLiteral("o sistema não conseguiu carregá-la (%1)").arg(system)));
}
