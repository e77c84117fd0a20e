// The hand-over a status-0 run makes, through its own calls, against a plain
// model of its merge, on any files a clock and killed runs could leave. The
// input is split at "\0\0\1" into at most 8 parts: with more than one, the
// first is what a host has had (as a run lists it: its checked lines), the
// last is what the library writes in this run, and those between were set
// aside by earlier runs.

#include "collector/MarkingHandover.h"
#include "collector/MarkingMerge.h"
#include "fuzz/MemoryFolder.h"
#include "tests/support/MarkingMergeModel.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        __builtin_trap();
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArrayList parts(const QByteArray &input)
{
    static const QByteArray separator("\0\0\1", 3);
    constexpr qsizetype kMostParts = 8;
    QByteArrayList result;
    qsizetype from = 0;
    for (qsizetype at; result.size() < kMostParts - 1 && (at = input.indexOf(separator, from)) >= 0;
         from = at + separator.size())
        result.append(input.mid(from, at - from));
    result.append(input.mid(from));
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir scratch(memoryFolderTemplate());
    const QString folder = scratch.path() + QLatin1Char('/');
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder + name);

    const QByteArrayList input = parts(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QByteArray fresh = input.last();
    QByteArrayList files;
    std::optional<QByteArray> had;
    if (input.size() > 1) {
        had = mergemodel::merge({input.first()}, {}).delivered;
        write(folder + QStringLiteral("batidas007.entregues"), *had);
        files = input.mid(1, input.size() - 2);
    }
    for (qsizetype file = 0; file < files.size(); ++file)
        write(folder + (file == 0 ? QStringLiteral("batidas007.pendentes")
                                  : QStringLiteral("batidas007.pendentes.%1").arg(file + 1)),
              files[file]);
    const qsizetype earlier = files.size();

    MarkingHandover handover(folder, "007");
    handover.begin();
    write(folder + QStringLiteral("batidas.txt"), fresh);
    const QString freshPath = folder + (earlier == 0 ? QStringLiteral("batidas007.pendentes")
                                                     : QStringLiteral("batidas007.pendentes.%1").arg(earlier + 1));
    // Read before the hand-over, as it reads them, to tell which list it
    // reads and what of it it keeps.
    const bool setAside = handover.setAsideWhatTheLibraryWrote();
    const std::optional<qint64> firstFresh = setAside ? firstMarkingNsr(freshPath) : std::nullopt;
    std::optional<qint64> firstOfAll = firstFresh;
    for (qsizetype file = 0; file < earlier; ++file)
        if (const std::optional<qint64> first = firstMarkingNsr(
                folder + (file == 0 ? QStringLiteral("batidas007.pendentes")
                                    : QStringLiteral("batidas007.pendentes.%1").arg(file + 1))))
            firstOfAll = std::min(firstOfAll.value_or(*first), *first);
    const std::optional<qint64> lastHad = had ? lastMarkingNsr(folder + QStringLiteral("batidas007.entregues"))
                                              : std::nullopt;
    // Below its first marking, what the host had changes nothing.
    const bool readsHad = had && firstOfAll && (!lastHad || *firstOfAll <= *lastHad);
    const MergedMarkings merged = handover.handOver();
    handover.removeSetAside();
    if (!handover.removeRecord())
        __builtin_trap();

    files.append(fresh);
    const bool onlyThisHandOver = !had || (firstFresh && lastHad && *firstFresh > *lastHad);
    const qint64 forgetBelow = onlyThisHandOver ? std::numeric_limits<qint64>::max() : firstFresh.value_or(0);
    const mergemodel::Merged model = mergemodel::merge(files, readsHad ? *had : QByteArray(), forgetBelow, earlier);
    if (read(folder + QStringLiteral("batidas.txt")) != model.out || merged.written != model.out.count('\n') ||
        merged.fromEarlier != model.fromEarlier)
        __builtin_trap();
    // No marking at all: the list stays as it was, and there is no new one.
    const QString list = folder + QStringLiteral("batidas007.entregues.novo");
    if (QFile::exists(list) ? read(list) != model.delivered : !model.out.isEmpty())
        __builtin_trap();
    return 0;
}
