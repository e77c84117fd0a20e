#include "shared/RunLog.h"
#include "shared/platform/ExclusiveLock.h"
#include "tests/support/TestFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

// However large the log grew (by hand, or an older build), the two files hold
// at most twice the bound after the next line, in whole lines, the newest kept.
TEST(RunLog, theFilesTogetherStayWithinTheBound)
{
    TestFolder folder;
    QByteArray big;
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i)
        big += "16/12/2026 08:00:00 equipamento 007: linha " + QByteArray::number(i) + "\r\n";
    folder.write("RecKronodex.log", big);
    folder.write("RecKronodex-anterior.log", big);
    RunLog log;
    log.open(folder.path(), QStringLiteral("RecKronodex"), QStringLiteral("equipamento 007"));
    for (int i = 0; i < 3; ++i)
        log.write(QStringLiteral("Início da coleta"));
    const QByteArray current = folder.read("RecKronodex.log"), older = folder.read("RecKronodex-anterior.log");
    EXPECT_LE(current.size() + older.size(), 2 * RunLog::kFileBytes);
    EXPECT_TRUE(big.endsWith(older)); // the newest of the old lines
    EXPECT_TRUE(older.startsWith("16/12/2026"));
    EXPECT_EQ(current.count("equipamento 007: In\xed"
                            "cio da coleta\r\n"),
              3);

    // Line after line, through a few roll-overs, the bound holds after each
    // (lines of a few kilobytes: a write costs what it costs whatever its size).
    const QString longEvent = QStringLiteral("Aviso: ") + QString(5000, QLatin1Char('z'));
    for (int i = 0; i < 600; ++i) {
        log.write(longEvent);
        ASSERT_LE(QFileInfo(folder.file("RecKronodex.log")).size(), RunLog::kFileBytes) << "line " << i;
        ASSERT_LE(QFileInfo(folder.file("RecKronodex-anterior.log")).size(), RunLog::kFileBytes) << "line " << i;
    }
}

// Whatever stands in the way of a roll-over or under the log's name, the
// bound holds, nothing outside the folder is written, and no run waits.
TEST(RunLog, whatStandsInTheWayNeitherBreaksTheBoundNorIsWrittenThrough)
{
    TestFolder folder, outside;
    const QByteArray full(RunLog::kFileBytes - 10, 'x');
    RunLog log;
    log.open(folder.path(), QStringLiteral("RecKronodex"));

    folder.write("RecKronodex.log", full + "\r\n");
    ASSERT_TRUE(QDir(folder.path()).mkpath("RecKronodex-anterior.log/pasta")); // no older file can be made
    for (int i = 0; i < 3; ++i)
        log.write(QStringLiteral("Início da coleta"));
    EXPECT_LE(QFileInfo(folder.file("RecKronodex.log")).size(), RunLog::kFileBytes);
    EXPECT_TRUE(folder.read("RecKronodex.log")
                    .endsWith("In\xed"
                              "cio da coleta\r\n"));

#ifndef _WIN32 // links and pipes as Linux has them
    QDir(folder.file("RecKronodex-anterior.log")).removeRecursively();
    QFile::remove(folder.file("RecKronodex.log"));
    outside.write("importante.dat", full);
    ASSERT_TRUE(QFile::link(outside.file("importante.dat"), folder.file("RecKronodex.log")));
    log.write(QStringLiteral("Início da coleta"));
    EXPECT_EQ(outside.read("importante.dat"), full);

    QFile::remove(folder.file("RecKronodex.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("RecKronodex.log")).constData(), 0600), 0);
    log.write(QStringLiteral("Início da coleta")); // returns: nobody reads the pipe
#endif
}

// Another process that keeps the log's lock neither drops a line nor holds a
// run back for more than a moment over all its lines.
TEST(RunLog, aLogHeldByAnotherGetsEveryLineAtMostASecondLate)
{
    TestFolder folder;
    const auto other = ExclusiveLock::tryTake(folder.file("RecKronodex.log.lck"));
    ASSERT_TRUE(other);
    RunLog log;
    log.open(folder.path(), QStringLiteral("RecKronodex"), QStringLiteral("equipamento 007"));
    QElapsedTimer took;
    took.start();
    for (int i = 0; i < 5; ++i)
        log.write(QStringLiteral("linha %1").arg(i));
    EXPECT_LT(took.elapsed(), RunLog::kMostWaitMs + 500);
    EXPECT_GE(took.elapsed(), RunLog::kMostWaitMs - 50); // the turn was waited for first
    const QByteArray written = folder.read("RecKronodex.log");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(written.contains("equipamento 007: linha " + QByteArray::number(i) + "\r\n"))
            << written.toStdString();
    EXPECT_EQ(written.count("\r\n"), 5);
}
