#include "shared/Errors.h"
#include "shared/TextFile.h"
#include "shared/platform/SystemReason.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

TEST(SystemReason, errnoValuesArePortuguese)
{
    struct Case {
        int code;
        QString reason;
    };
    const Case cases[] = {
        {ENOSPC, QStringLiteral("não há espaço no disco")},
        {EACCES, QStringLiteral("permissão negada")},
        {EPERM, QStringLiteral("permissão negada")},
        {EISDIR, QStringLiteral("é uma pasta")},
        {EROFS, QStringLiteral("sistema de arquivos somente leitura")},
        {ENOENT, QStringLiteral("o caminho não existe")},
        {EEXIST, QStringLiteral("o arquivo já existe")},
        {EMFILE, QStringLiteral("arquivos abertos demais")},
        {EIO, QStringLiteral("erro de leitura ou gravação no disco")},
        // Unknown to the table: named by number, never in the system's (English) words.
        {EINVAL, QStringLiteral("erro do sistema %1").arg(EINVAL)},
        {0, QStringLiteral("erro do sistema")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reasonFromErrno(c.code), c.reason) << c.code;
}

// The values of winerror.h: the table holds on every platform.
TEST(SystemReason, windowsErrorsArePortuguese)
{
    struct Case {
        unsigned long code;
        QString reason;
    };
    const Case cases[] = {
        {112, QStringLiteral("não há espaço no disco")},                  // ERROR_DISK_FULL
        {39, QStringLiteral("não há espaço no disco")},                   // ERROR_HANDLE_DISK_FULL
        {5, QStringLiteral("permissão negada")},                          // ERROR_ACCESS_DENIED
        {19, QStringLiteral("disco protegido contra gravação")},          // ERROR_WRITE_PROTECT
        {2, QStringLiteral("o caminho não existe")},                      // ERROR_FILE_NOT_FOUND
        {3, QStringLiteral("o caminho não existe")},                      // ERROR_PATH_NOT_FOUND
        {80, QStringLiteral("o arquivo já existe")},                      // ERROR_FILE_EXISTS
        {4, QStringLiteral("arquivos abertos demais")},                   // ERROR_TOO_MANY_OPEN_FILES
        {1117, QStringLiteral("erro de leitura ou gravação no disco")},   // ERROR_IO_DEVICE
        {32, QStringLiteral("o arquivo está em uso por outro programa")}, // ERROR_SHARING_VIOLATION
        // Unknown to the table: named by number.
        {999999, QStringLiteral("erro do sistema 999999")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reasonFromWindowsError(c.code), c.reason) << c.code;
}

#ifdef _WIN32
// Outside the table, Windows' own message for the code, in its user's
// language, as a phrase a sentence of ours can hold.
TEST(SystemReason, aWindowsCodeOutsideTheTableIsTheSystemsMessage)
{
    const QString moduleNotFound = reasonFromWindowsError(126); // ERROR_MOD_NOT_FOUND
    EXPECT_FALSE(moduleNotFound.isEmpty());
    EXPECT_FALSE(moduleNotFound.startsWith(QStringLiteral("erro do sistema"))) << moduleNotFound.toStdString();
    EXPECT_FALSE(moduleNotFound.endsWith(QLatin1Char('.'))) << moduleNotFound.toStdString();
    EXPECT_FALSE(moduleNotFound.contains(QLatin1Char('\n'))) << moduleNotFound.toStdString();
    // "%1 is not a valid Win32 application.": the name is ours to give.
    const QString badFormat = reasonFromWindowsError(193, QStringLiteral("Kronodex.dll")); // ERROR_BAD_EXE_FORMAT
    EXPECT_TRUE(badFormat.contains(QStringLiteral("Kronodex.dll"))) << badFormat.toStdString();
    EXPECT_FALSE(badFormat.contains(QLatin1Char('%'))) << badFormat.toStdString();
}
#endif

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

// The reason comes from the system's own error, in Portuguese, on each
// platform; a missing file is told in the same words whoever finds it missing.
TEST(SystemReason, aMissingFileIsNamedSoInTheError)
{
    TestFolder folder;
    const auto opening = [](const QString &path) -> std::function<void()> {
        return [path] { LineReader reader(path); };
    };
    const auto appending = [](const QString &path) -> std::function<void()> {
        return [path] { LineAppender appender(path); };
    };
    for (const QString &path : {folder.file("falta.txt"), folder.file("pasta/falta.txt")}) {
        for (const auto &open : {opening(path), appending(path)}) {
            try {
                open();
                FAIL() << path.toStdString();
            } catch (const IoError &error) {
                EXPECT_TRUE(error.message().endsWith(QStringLiteral(": ") + missingPath()))
                    << error.message().toStdString();
            }
        }
    }
    EXPECT_EQ(missingPath(), QStringLiteral("o caminho não existe"));
}
