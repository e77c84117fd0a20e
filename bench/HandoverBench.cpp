// The whole collection run (CollectionRun: our library collecting from the
// emulator over loopback, the set-aside, the hand-over, the host's file whole
// on disk) beside a durable grep, a durable copy and two durable copies (the
// least a run writes that keeps its markings through a power cut) of an AFD
// of the same size, with the previous batidas.txt in place as hosts leave
// it; a run with nothing new over a large previous file beside one over a
// one-line file; and the peak extra memory of handing over markings set aside
// by killed runs (there the library is a copy of a generated AFD, so that the
// figures are the hand-over's own).
//
//   bench_handover [MARKINGS] [FOLDER]     (defaults: 1000000, a temporary folder)

#include "bench/PeakMemory.h"
#include "collector/CollectionOutcome.h"
#include "collector/CollectionRun.h"
#include "shared/HostFiles.h"
#include "shared/RunLog.h"
#include "shared/platform/Platform.h"
#include "tests/support/BuiltClockLibrary.h"
#include "tests/support/Emulator.h"
#include "tests/support/ScriptedClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

void generate(const QString &path, qint64 markings, qint64 firstNsr)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write("0000000001" + QByteArray(222, '0') + "\r\n");
    QByteArray block;
    for (qint64 nsr = firstNsr; nsr < firstNsr + markings; ++nsr) {
        block += QByteArray::number(nsr).rightJustified(9, '0') + "3161220260800012012345672\r\n";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block + "999999999" + QByteArray(45, '0') + "9\r\n");
}

void shell(const QString &command)
{
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}) != 0)
        qFatal("failed: %s", qPrintable(command));
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// One unattended run of clock 7 in folder, to its last step.
// How many markings it handed over.
int collect(const QString &folder, ClockLibrary &clock, const QByteArray &port = {})
{
    QFile config(folder + QStringLiteral("Config007.ini"));
    if (!config.open(QIODevice::WriteOnly) || config.write("127.0.0.1\r\n007\r\n" + port + "\r\n") < 0)
        qFatal("cannot write the settings");
    config.close();
    EquipmentSettings settings;
    CollectionRun run(settings, CollectionRun::Options{[](int) {}});
    if (const auto refused = run.start("7", folder))
        qFatal("the run did not start: %s", qPrintable(refused->text));
    const CollectionRun::Outcome outcome = run.collect(clock, [](const QString &) {});
    run.finish();
    if (outcome.exitStatus() != ExitStatus::kCollected)
        qFatal("the run ended with status %d", exitCode(outcome.exitStatus()));
    return int(outcome.handedOver);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 markings = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir temporary;
    const QString folder = QDir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path()).absolutePath() + '/';
    QDir().mkpath(folder);
    const QString afd = folder + QStringLiteral("afd.txt"), next = folder + QStringLiteral("afd2.txt");
    generate(afd, markings, 2);
    generate(next, markings, 2 + markings);
    const double megabytes = QFileInfo(afd).size() / 1e6;

    // The steady state: the previous collection's batidas.txt is in place.
    // A new clock each time: the records an earlier bench left would only make it slower to start.
    QDir(folder + QStringLiteral("relogio")).removeRecursively();
    Emulator emulator(folder + QStringLiteral("relogio"));
    ClockLibrary &library = builtClockLibrary();
    library.cadastroFuncionario("127.0.0.1", emulator.port(), "I", "12012345672", "Jos\xe9", "00000001");
    const auto punch = [&] {
        constexpr qint64 kPerRequest = 1000000; // the emulator's cap on one punch request
        for (qint64 done = 0; done < markings; done += kPerRequest)
            if (!emulator.punch("12012345672", {}, int(std::min(kPerRequest, markings - done))))
                qFatal("punch failed: %s", qPrintable(emulator.log()));
    };
    punch();
    collect(folder, library, emulator.port());
    // Each the best of three, the run's after a collection like it, and each
    // from a clean cache: the system has written out what came before, as it
    // has by the next scheduled run.
    constexpr int kRounds = 3;
    double run = 1e9, grep = 1e9, copy = 1e9, twice = 1e9, runMemory = 0;
    for (int round = 0; round < kRounds; ++round) {
        punch();
        shell(QStringLiteral("sync"));
        resetPeakMemory();
        const double memoryBefore = peakMemoryMiB();
        int handed = 0;
        run = std::min(run, seconds([&] { handed = collect(folder, library, emulator.port()); }));
        if (handed != markings)
            qFatal("%d markings handed over, not %lld", handed, markings);
        runMemory = std::max(runMemory, peakMemoryMiB() - memoryBefore);
        shell(QStringLiteral("rm -f '%1in.txt' '%1grep.txt' '%1copy.txt' '%1again.txt' && sync").arg(folder));
        grep = std::min(grep, seconds([&] {
                            shell(QStringLiteral("cp '%1' '%2in.txt' && LC_ALL=C grep -a '^.........3' '%2in.txt' > "
                                                 "'%2grep.tmp' && sync '%2grep.tmp' && mv '%2grep.tmp' '%2grep.txt'")
                                      .arg(next, folder));
                        }));
        shell(QStringLiteral("sync"));
        copy = std::min(copy, seconds([&] {
                            shell(QStringLiteral("cp '%1' '%2copy.txt' && sync '%2copy.txt'").arg(next, folder));
                        }));
        // What any run writes that keeps the markings through a power cut: the
        // library before the clock lets go of them, and batidas.txt before
        // what was set aside goes.
        shell(QStringLiteral("rm -f '%1copy.txt' && sync").arg(folder));
        twice = std::min(twice, seconds([&] {
                             shell(QStringLiteral("cp '%1' '%2copy.txt' && sync '%2copy.txt' && cp '%1' "
                                                  "'%2again.txt' && sync '%2again.txt'")
                                       .arg(next, folder));
                         }));
    }
    std::printf("%lld markings, %.0f MB of AFD, the previous batidas.txt in place; best of %d\n", markings, megabytes,
                kRounds);
    std::printf("%-34s %8.3f s\n", "collect and hand over", run);
    std::printf("%-34s %8.3f s\n", "durable grep (cp, grep, sync, mv)", grep);
    std::printf("%-34s %8.3f s\n", "durable copy (cp, sync)", copy);
    std::printf("run vs durable grep: %.2f (goal: at most 0.60)\n", run / grep);
    std::printf("run vs durable copy: %.2f (goal: at most 1.25)\n", run / copy);
    std::printf("%-34s %8.3f s (%.2f of a durable copy; the run: %.2f of it)\n", "two durable copies", twice,
                twice / copy, run / twice);
    std::printf("run's peak extra memory: %.1f MiB (goal: under 32 MiB)\n\n", runMemory);

    // Nothing new, over the large file the last run left and over a one-line one.
    ScriptedClock clock;
    clock.fallbackCode = 8;
    const double overLarge = seconds([&] { collect(folder, clock); });
    QFile::remove(folder + "batidas.txt");
    shell(QStringLiteral("head -c 36 '%1' > '%2batidas.txt'").arg(next, folder));
    const double overSmall = seconds([&] { collect(folder, clock); });
    std::printf("nothing new over a %.0f MB batidas.txt: %.3f s; over a one-line one: %.3f s; %.0f ms more "
                "(goal: at most 150 ms)\n\n",
                megabytes, overLarge, overSmall, (overLarge - overSmall) * 1000);

    // Killed runs left the markings set aside twice over (a lost confirmation), then a new collection.
    QFile::copy(afd, folder + "batidas007.pendentes");
    QFile::copy(afd, folder + "batidas007.pendentes.2");
    QFile::remove(folder + "batidas007.entregues");
    // The library's collection is a copy of the next AFD (the folder is the current one).
    clock.fallbackCode = 7;
    clock.duringCall = [&] { QFile::copy(next, folder + "batidas.txt"); };
    resetPeakMemory();
    const double setAsideBefore = peakMemoryMiB();
    const double handOver = seconds([&] { collect(folder, clock); });
    std::printf("%lld markings set aside twice and %lld new, handed over in %.3f s; peak extra memory %.1f MiB "
                "(goal: within 32 MiB of a plain collection, %.1f MiB)\n",
                markings, markings, handOver, peakMemoryMiB() - setAsideBefore, runMemory);
    return 0;
}
