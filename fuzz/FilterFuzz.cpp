// The punch filter against a plain model of it, on any file the clock could write.

#include "PunchFilter.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

static QByteArray model(const QByteArray &in)
{
    QByteArray out;
    QByteArrayList lines = in.split('\n');
    if (in.endsWith('\n') || in.isEmpty())
        lines.removeLast();
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() >= 10 && line[9] == '3')
            out += line + "\r\n";
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/batidas.txt");
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(input);
    file.close();
    FiltrarBatidas(folder.path() + QLatin1Char('/'));
    QFile result(path);
    if (!result.open(QIODevice::ReadOnly) || result.readAll() != model(input))
        __builtin_trap();
    return 0;
}
