// A collection of many markings from the emulator, beside cp of the file it
// gives, with the peak memory of the library and of the emulator.
//
//   bench_collection [MARKINGS]     (default 1000000)

#include "bench/PeakMemory.h"
#include "collector/PunchFilter.h"
#include "shared/dll1510/ClockLibrary.h"
#include "tests/support/Emulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 markings = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir folder;
    Emulator clock(folder.filePath(QStringLiteral("relogio")));
    LinkedClockLibrary library;
    library.cadastroFuncionario("127.0.0.1", clock.port(), "I", "12012345672", "Jos\xe9", "00000001");
    constexpr qint64 kPerRequest = 1000000; // the emulator's cap on one punch request
    for (qint64 done = 0; done < markings; done += kPerRequest)
        if (!clock.punch("12012345672", {}, int(std::min(kPerRequest, markings - done)))) {
            std::fprintf(stderr, "punch failed: %s\n", qPrintable(clock.log()));
            return 1;
        }

    const QByteArray output = folder.filePath(QStringLiteral("batidas.txt")).toLocal8Bit();
    const double before = peakMemoryMiB();
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    const int code = library.coletaMarcacao("127.0.0.1", clock.port(), output, "N");
    const double collect = timer.nsecsElapsed() / 1e9;
    const double libraryPeak = peakMemoryMiB();
    const double emulatorPeak = peakMemoryMiB(clock.processId());
    const double megabytes = QFileInfo(QString::fromLocal8Bit(output)).size() / 1e6;

    timer.restart();
    QProcess::execute(QStringLiteral("cp"), {QString::fromLocal8Bit(output), folder.filePath(QStringLiteral("copia.txt"))});
    const double cp = timer.nsecsElapsed() / 1e9;

    timer.restart();
    FiltrarBatidas(folder.path() + QLatin1Char('/'));
    const double filter = timer.nsecsElapsed() / 1e9;

    std::printf("%lld markings, %.1f MB of AFD, code %d\n", markings, megabytes, code);
    std::printf("%-24s %8.3f s %8.0f markings/s\n", "coletaMarcacao", collect, markings / collect);
    std::printf("%-24s %8.3f s\n", "cp of the same file", cp);
    std::printf("%-24s %8.3f s\n", "FiltrarBatidas", filter);
    std::printf("peak memory: this process %.1f MiB during the collection (%.1f MiB before it), "
                "SimKronodex %.1f MiB (goal: each under 64 MiB)\n",
                libraryPeak, before, emulatorPeak);
    return code == 7 ? 0 : 1;
}
