// The library's write-and-confirm: the clock hears that it may let go of its
// markings only once they are on disk, and never when they could not be kept.

#include "dll1510/Kronodex.h"
#include "dll1510/ResultCodes.h"
#include "tests/support/AfdReader.h"
#include "tests/support/CaseName.h"
#include "tests/support/Emulator.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Strace.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

namespace {

const char *const kPis = "12012345672";

class LibraryDurability : public ::testing::Test {
protected:
    TestFolder folder;
    std::unique_ptr<Emulator> clock;

    void SetUp() override
    {
        clock = std::make_unique<Emulator>(folder.file("clock"));
        ASSERT_EQ(cadastroFuncionario("127.0.0.1", clock->port(), "I", kPis, "Nome", "00000001"),
                  kronodex::funcionario::kAceito);
        ASSERT_TRUE(clock->punch(kPis, {}, 3));
    }
    int collect() { return coletaMarcacao("127.0.0.1", clock->port(), folder.file("batidas.txt").toLocal8Bit(), "N"); }
    qsizetype markings() const { return afdreader::recordsOfType(folder.read("batidas.txt"), '3').size(); }
};

} // namespace

// Traced in a process of its own: the work file's fsync, its rename into
// place and the folder's fsync all come before the confirmation's send, the
// last thing the call sends.
TEST_F(LibraryDurability, theFileIsOnDiskBeforeTheClockHearsTheConfirmation)
{
    if (!strace::runsHere())
        GTEST_SKIP() << "strace is not installed, cannot inject, or may not trace here";
    const QString trace = folder.file("trace.txt");
    QProcess run;
    strace::start(run, trace, QStringLiteral("fsync,fdatasync,rename,renameat,renameat2,sendto,sendmsg,write"),
                  QStringLiteral(KRONODEX_BIN_DIR "/kronodex_collect_once"),
                  {QStringLiteral("127.0.0.1"), QString::fromLatin1(clock->port()), folder.file("batidas.txt"),
                   QStringLiteral("N")});
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), kronodex::coleta::kRecebido) << run.readAllStandardError().toStdString();
    EXPECT_EQ(markings(), 3);

    const QString place = QDir(folder.path()).canonicalPath();
    const QByteArrayList lines = folder.read("trace.txt").split('\n');
    const auto first = [&](const QRegularExpression &pattern, qsizetype from = 0) -> qsizetype {
        for (qsizetype at = from; at < lines.size(); ++at)
            if (pattern.match(QString::fromUtf8(lines[at])).hasMatch())
                return at;
        return -1;
    };
    const QString quoted = QRegularExpression::escape(place);
    const qsizetype fileSynced = first(
        QRegularExpression(QStringLiteral("f(data)?sync\\(\\d+<%1/batidas\\.txt\\.[0-9-]+\\.part>\\)"
                                          " = 0")
                               .arg(quoted)));
    const qsizetype renamed = first(
        QRegularExpression(QStringLiteral("rename(at2?)?\\(.*batidas\\.txt\\.[0-9-]+\\.part\".*"
                                          "batidas\\.txt\".* = 0")));
    const qsizetype folderSynced = first(QRegularExpression(QStringLiteral("fsync\\(\\d+<%1>\\) = 0").arg(quoted)),
                                         std::max<qsizetype>(renamed, 0));
    qsizetype lastSend = -1;
    for (qsizetype at = 0; at < lines.size(); ++at)
        if (lines[at].contains("sendto(") || lines[at].contains("sendmsg("))
            lastSend = at;
    const std::string shown = folder.read("trace.txt").toStdString();
    ASSERT_GE(fileSynced, 0) << "the work file never reached the disk:\n" << shown;
    ASSERT_GT(renamed, fileSynced) << shown;
    ASSERT_GT(folderSynced, renamed) << "the rename never reached the disk:\n" << shown;
    EXPECT_GT(lastSend, folderSynced) << "the clock heard before the file was on disk:\n" << shown;
    // That last send was the confirmation: the clock has let go.
    EXPECT_EQ(collect(), kronodex::coleta::kNadaAColetar);
}

namespace {

struct UnkeptCase {
    const char *name;
    bool nameTakenByAFolder; // the rename into place fails
    long long fileSizeLimit; // 0: none; else the writes past it fail, as on a full disk
};
KRONODEX_NAMED_CASE(UnkeptCase)

class LibraryUnkept : public LibraryDurability, public ::testing::WithParamInterface<UnkeptCase> {};

} // namespace

// A file that cannot be kept is no "received", and the clock is not told to
// let go: the next collection brings every marking, and nothing is left over.
TEST_P(LibraryUnkept, isNotReceivedAndTheClockKeepsTheMarkings)
{
    const UnkeptCase &unkept = GetParam();
    if (unkept.fileSizeLimit > 0) {
        SKIP_WITHOUT_FILE_SIZE_LIMIT();
    }
    if (unkept.nameTakenByAFolder) {
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("batidas.txt")));
    }
    int answer = 0;
    {
        std::optional<FileSizeLimit> full;
        if (unkept.fileSizeLimit > 0)
            full.emplace(unkept.fileSizeLimit);
        answer = collect();
    }
    EXPECT_NE(answer, kronodex::coleta::kRecebido);
    EXPECT_NE(answer, kronodex::coleta::kNadaAColetar);
    if (unkept.nameTakenByAFolder) {
        ASSERT_TRUE(QDir(folder.path()).rmdir(QStringLiteral("batidas.txt")));
    }
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("clock")});
    EXPECT_EQ(collect(), kronodex::coleta::kRecebido);
    EXPECT_EQ(markings(), 3);
}

INSTANTIATE_TEST_SUITE_P(Table, LibraryUnkept,
                         ::testing::Values(UnkeptCase{"nameTakenByAFolder", true, 0},
                                           UnkeptCase{"diskFull", false, 100}),
                         CaseName());
