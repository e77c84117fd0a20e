#include "shared/Errors.h"
#include "shared/SystemReason.h"
#include "shared/TextFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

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
    folder.write("a.txt", "one\r\ntwo\n\r\n\nlast");
    EXPECT_EQ(readAll(folder.file("a.txt")), (QByteArrayList{"one", "two", "", "", "last"}));
    folder.write("empty.txt", "");
    EXPECT_TRUE(readAll(folder.file("empty.txt")).isEmpty());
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
    LineAppender(folder.file("envio_ok.txt")).append("98765432100");
    EXPECT_EQ(folder.read("envio_ok.txt"), "12345678901\r\n98765432100\r\n");
}

TEST(AtomicFileWriter, abandonedWriteLeavesTargetAndNoTemporary)
{
    TestFolder folder;
    folder.write("batidas.txt", "original");
    {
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
        FileSizeLimit fullDisk(20);
        EXPECT_THROW(appender.append("12345678900"), IoError);
    }
    EXPECT_TRUE(folder.read("envio_ok.txt").startsWith("12012345672\r\n"));
}

TEST(TextLines, endAtCrLfLfOrALoneCr)
{
    struct Case {
        QByteArray text;
        QByteArrayList lines;
    };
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

TEST(SystemReason, commonErrorsArePortuguese)
{
    struct Case {
        int posix;
        unsigned long windows; // 0: none of that kind
        QString reason;
    };
    const Case cases[] = {
        {ENOSPC, 112, QStringLiteral("não há espaço no disco")},
        {ENOSPC, 39, QStringLiteral("não há espaço no disco")},
        {EACCES, 5, QStringLiteral("permissão negada")},
        {EPERM, 0, QStringLiteral("permissão negada")},
        {EISDIR, 0, QStringLiteral("é uma pasta")},
        {EROFS, 19, QStringLiteral("sistema de arquivos somente leitura")},
        {ENOENT, 2, QStringLiteral("arquivo não encontrado")},
        {ENOENT, 3, QStringLiteral("arquivo não encontrado")},
        {EEXIST, 80, QStringLiteral("o arquivo já existe")},
        {EMFILE, 4, QStringLiteral("arquivos abertos demais")},
        {EIO, 1117, QStringLiteral("erro de leitura ou gravação no disco")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(reasonFromErrno(c.posix), c.reason) << c.posix;
        if (c.windows != 0 && c.windows != 19) {
            EXPECT_EQ(reasonFromWindowsError(c.windows), c.reason) << c.windows;
        }
    }
    EXPECT_EQ(reasonFromWindowsError(19), QStringLiteral("disco protegido contra gravação"));
    EXPECT_EQ(reasonFromWindowsError(32), QStringLiteral("o arquivo está em uso por outro programa"));
    // Unknown to the table: named by number, never in the system's (English) words.
    EXPECT_EQ(reasonFromErrno(EINVAL), QStringLiteral("erro do sistema %1").arg(EINVAL));
    EXPECT_EQ(reasonFromErrno(0), QStringLiteral("erro do sistema"));
    EXPECT_EQ(reasonFromWindowsError(999999), QStringLiteral("erro do sistema 999999"));
}

// A full disk under the filter, the settings and envio_ok.txt says so in words.
TEST(SystemReason, aFullDiskIsNamedInTheErrorBox)
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    TestFolder folder;
    try {
        AtomicFileWriter writer(folder.file("x.txt"));
        FileSizeLimit fullDisk(10);
        writer.write(QByteArray(4096, 'x'));
        writer.commit();
        FAIL();
    } catch (const IoError &error) {
        EXPECT_TRUE(error.message().endsWith(QStringLiteral(": o arquivo passou do tamanho permitido")))
            << error.message().toStdString();
    }
}

// The reason comes from the system's own error, in Portuguese, on each platform.
TEST(SystemReason, aMissingFileIsNamedSoInTheError)
{
    TestFolder folder;
    for (const QString &path : {folder.file("falta.txt"), folder.file("pasta/falta.txt")}) {
        try {
            LineReader reader(path);
            FAIL() << path.toStdString();
        } catch (const IoError &error) {
            EXPECT_TRUE(error.message().endsWith(QStringLiteral(": arquivo não encontrado")))
                << error.message().toStdString();
        }
    }
}
