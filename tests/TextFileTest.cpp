/*
 * Exercises line reading, appending and atomic replacement on real files in a TestFolder, then
 * checks what was returned or left on disk. Failures to open or write must surface as IoError.
 * splitTextLines needs no file: it works on bytes in memory and also ends a line at a lone CR.
 */
#include "shared/Errors.h"
#include "shared/TextFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

static QByteArrayList readAll(const QString &path)
{
    LineReader reader(path);
    QByteArrayList lines;
    QByteArray line;
    while (reader.next(line))
        lines.append(line);
    return lines;
}

TEST(LineReader, splitsAtLfAndCrLf)
{
    TestFolder folder;
    // The bare CRLF and the bare LF each give an empty line, and "last" is returned though nothing
    // ends it.
    folder.write("a.txt", "one\r\ntwo\n\r\n\nlast");
    EXPECT_EQ(readAll(folder.file("a.txt")), (QByteArrayList{"one", "two", "", "", "last"}));
    folder.write("empty.txt", "");
    EXPECT_TRUE(readAll(folder.file("empty.txt")).isEmpty());
    // The explicit length keeps the NUL, at which a plain C string would end.
    folder.write("zeros.txt", QByteArray("a\0b\n", 4));
    EXPECT_EQ(readAll(folder.file("zeros.txt")), QByteArrayList{QByteArray("a\0b", 3)});
}

TEST(LineReader, missingFileRaisesIoErrorNamingIt)
{
    TestFolder folder;
    try {
        LineReader reader(folder.file("nada.txt"));
        FAIL();
    } catch (const IoError &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Não foi possível abrir o arquivo")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("nada.txt")));
    }
}

TEST(LineAppender, appendsCrLfLinesToAnExistingFileOnly)
{
    TestFolder folder;
    EXPECT_THROW(LineAppender(folder.file("envio_ok.txt")), IoError);
    createEmptyFile(folder.file("envio_ok.txt"));
    {
        LineAppender appender(folder.file("envio_ok.txt"));
        appender.append("12345678901");
    }
    // The temporary appender is gone by the end of the statement; reopening must add after the
    // first line, not truncate it.
    LineAppender(folder.file("envio_ok.txt")).append("98765432100");
    EXPECT_EQ(folder.read("envio_ok.txt"), "12345678901\r\n98765432100\r\n");
}

TEST(AtomicFileWriter, abandonedWriteLeavesTargetAndNoTemporary)
{
    TestFolder folder;
    folder.write("batidas.txt", "original");
    {
        // Without a commit(), leaving the block must discard the work file and keep the target.
        AtomicFileWriter writer(folder.file("batidas.txt"), folder.file("batidas.tmp"));
        writer.write("half");
    }
    EXPECT_EQ(folder.read("batidas.txt"), "original");
    EXPECT_EQ(folder.entries(), QStringList{"batidas.txt"});
}

TEST(LineAppender, fullDiskRaisesAndKeepsWhatWasWritten)
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    TestFolder folder;
    folder.write("envio_ok.txt", "12012345672\r\n");
    LineAppender appender(folder.file("envio_ok.txt"));
    {
        // The file holds 13 bytes and the new line needs 13 more: 26 pass the limit of 20, so the
        // append fails partway.
        FileSizeLimit fullDisk(20);
        EXPECT_THROW(appender.append("12345678900"), IoError);
    }
    // Only the start is compared, since part of the failed line may remain.
    EXPECT_TRUE(folder.read("envio_ok.txt").startsWith("12012345672\r\n"));
}

TEST(TextLines, endAtCrLfLfOrALoneCr)
{
    struct Case {
        QByteArray text;
        QByteArrayList lines;
    };
    // An ending closes a line and opens none: "a\r\n" is one line, while "\r" alone is one empty
    // line.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\r\r\nb\n\n", {"a", "", "b", ""}},
        {"\r", {""}},
        {"a\n\rb", {"a", "", "b"}}, // LF then CR: two endings
        {QByteArray("x\0y\r", 4), {QByteArray("x\0y", 3)}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitTextLines(c.text), c.lines) << c.text.toHex().constData();
}
