#include "shared/RunLog.h"
#include "tests/support/TestFolder.h"

#include <QFileInfo>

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
    EXPECT_EQ(current.count("equipamento 007: In\xed" "cio da coleta\r\n"), 3);

    // Line after line, the bound holds too.
    for (int i = 0; i < 40000; ++i)
        log.write(QStringLiteral("Tentativa 1 de 6: código 7 (Recebido com sucesso), 0,3 s"));
    EXPECT_LE(QFileInfo(folder.file("RecKronodex.log")).size(), RunLog::kFileBytes);
    EXPECT_LE(QFileInfo(folder.file("RecKronodex-anterior.log")).size(), RunLog::kFileBytes);
}
