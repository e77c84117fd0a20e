// The punch filter against a plain model of it, on any file the clock could write.

#include "collector/PunchFilter.h"
#include "fuzz/MemoryFolder.h"
#include "tests/support/PunchFilterModel.h"

#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder(memoryFolderTemplate());
    const QString path = folder.path() + QStringLiteral("/batidas.txt");
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(input);
    file.close();
    FiltrarBatidas(folder.path() + QLatin1Char('/'));
    QFile result(path);
    if (!result.open(QIODevice::ReadOnly) || result.readAll() != punchFilterModel(input))
        __builtin_trap();
    return 0;
}
