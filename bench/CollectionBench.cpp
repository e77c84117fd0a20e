// A collection of many markings from the emulator, beside cp of the file it
// gives, with the peak memory of the library and of the emulator; over
// loopback, or over a link of BYTES_PER_SECOND. Calls until nothing is left,
// and says how many calls and parts it took; then hands the first call's file
// over as a run does.
//
//   bench_collection [MARKINGS [BYTES_PER_SECOND]]     (defaults: 1000000, loopback)

#include "bench/PeakMemory.h"
#include "collector/MarkingHandover.h"
#include "tests/support/BuiltClockLibrary.h"
#include "tests/support/Emulator.h"
#include "tests/support/ThrottlingProxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 markings = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir folder;
    Emulator clock(folder.filePath(QStringLiteral("relogio")));
    ClockLibrary &library = builtClockLibrary();
    library.cadastroFuncionario("127.0.0.1", clock.port(), "I", "12012345672", "Jos\xe9", "00000001");
    constexpr qint64 kPerRequest = 1000000; // the emulator's cap on one punch request
    for (qint64 done = 0; done < markings; done += kPerRequest)
        if (!clock.punch("12012345672", {}, int(std::min(kPerRequest, markings - done)))) {
            std::fprintf(stderr, "punch failed: %s\n", qPrintable(clock.log()));
            return 1;
        }

    const qint64 rate = argc > 2 ? QByteArray(argv[2]).toLongLong() : 0;
    std::unique_ptr<ThrottlingProxy> link;
    if (rate > 0)
        link = std::make_unique<ThrottlingProxy>(clock.port(), std::size_t(rate));
    const QByteArray port = link ? link->port() : clock.port();

    const QByteArray output = folder.filePath(QStringLiteral("batidas.txt")).toLocal8Bit();
    const double before = peakMemoryMiB();
    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    int code = library.coletaMarcacao("127.0.0.1", port, output, "N");
    const double collect = timer.nsecsElapsed() / 1e9;
    const double libraryPeak = peakMemoryMiB();
    const double emulatorPeak = peakMemoryMiB(clock.processId());
    const double megabytes = QFileInfo(QString::fromLocal8Bit(output)).size() / 1e6;
    clock.waitForLog(QStringLiteral("coletaMarcacao -> 7"), 1, 5000); // the confirmation: every part is logged
    const int parts = int(clock.log().count(QStringLiteral("(envio)")));
    int calls = 1;
    double longest = collect;
    for (int more = code; more == 7 && calls < 20; ++calls) { // what one call left, if anything
        timer.restart();
        more = library.coletaMarcacao("127.0.0.1", port, folder.filePath(QStringLiteral("resto.txt")).toLocal8Bit(),
                                      "N");
        longest = std::max(longest, timer.nsecsElapsed() / 1e9);
        if (more == 8)
            break;
    }

    timer.restart();
    QProcess::execute(QStringLiteral("cp"),
                      {QString::fromLocal8Bit(output), folder.filePath(QStringLiteral("copia.txt"))});
    const double cp = timer.nsecsElapsed() / 1e9;

    // The first call's file handed over as a run hands it over: set aside, then merged into batidas.txt.
    timer.restart();
    MarkingHandover handover(folder.path() + QLatin1Char('/'), "007");
    handover.setAsideWhatTheLibraryWrote();
    handover.handOver();
    const double handedOver = timer.nsecsElapsed() / 1e9;

    std::printf("%lld markings, %s, first call: %.1f MB of AFD in %d parts, code %d\n", markings,
                rate > 0 ? qPrintable(QStringLiteral("%1 KB/s").arg(rate / 1000)) : "loopback", megabytes, parts, code);
    std::printf("%-24s %8.3f s %8.0f markings/s, %.3f s a part\n", "coletaMarcacao", collect, markings / collect,
                collect / std::max(parts, 1));
    std::printf("calls until nothing was left: %d (the last one answering 8), the longest %.1f s\n", calls + 1,
                longest);
    std::printf("%-24s %8.3f s\n", "cp of the same file", cp);
    std::printf("%-24s %8.3f s\n", "hand-over", handedOver);
    std::printf("peak memory: this process %.1f MiB during the collection (%.1f MiB before it), "
                "SimKronodex %.1f MiB (goal: each under 64 MiB)\n",
                libraryPeak, before, emulatorPeak);
    return code == 7 ? 0 : 1;
}
