// The hand-over of what one call of the library wrote, as a status-0 run does
// it (set aside, merged into batidas.txt and the list of what the host has
// had, both on disk, the set-aside file removed), beside grep and cp of the
// same generated file, and its peak extra memory; on a file as a busy clock
// writes it (nine markings in ten records) and on one of markings only, which
// the hand-over keeps whole.
//
//   bench_merge [MEGABYTES] [FOLDER]     (defaults: 512, a temporary folder)

#include "bench/PeakMemory.h"
#include "collector/MarkingHandover.h"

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

// An AFD file of markings; with employees, every tenth record is an employee's.
void generate(const QString &path, qint64 megabytes, bool withEmployees)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block;
    for (int nsr = 1; block.size() < (1 << 20); ++nsr) {
        const QByteArray number = QByteArray::number(nsr).rightJustified(9, '0');
        if (withEmployees && nsr % 10 == 0)
            block += number + "5161220260800I012012345672" + QByteArray("Jos\xe9 da Silva").leftJustified(52) + "\r\n";
        else
            block += number + "3161220260800012012345672\r\n";
    }
    for (qint64 written = 0; written < megabytes << 20; written += block.size())
        file.write(block);
}

double seconds(const std::function<void()> &work)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

void shell(const QString &command)
{
    if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), command}) != 0)
        qFatal("failed: %s", qPrintable(command));
}

void measure(const QString &folder, qint64 megabytes, bool withEmployees)
{
    const QString source = folder + QStringLiteral("source.txt");
    generate(source, megabytes, withEmployees);
    const double size = QFileInfo(source).size() / 1e6;

    const double cp = seconds([&] { shell(QStringLiteral("cp '%1' '%2copy.txt'").arg(source, folder)); });
    const double grep = seconds(
        [&] { shell(QStringLiteral("LC_ALL=C grep -a '^.........3' '%1' > '%2grep.txt'").arg(source, folder)); });
    // Each run hands over a fresh copy, made untimed, as the library's file.
    double handOver = 1e9, extraMemory = 0;
    for (int run = 0; run < 3; ++run) {
        shell(QStringLiteral("cp '%1' '%2batidas.txt'").arg(source, folder));
        MarkingHandover handover(folder, "007");
        resetPeakMemory();
        const double before = peakMemoryMiB();
        QElapsedTimer timer;
        timer.start();
        handover.setAsideWhatTheLibraryWrote();
        handover.handOver();
        handover.removeSetAside();
        handOver = std::min(handOver, timer.nsecsElapsed() / 1e9);
        extraMemory = std::max(extraMemory, peakMemoryMiB() - before);
    }

    std::printf("file: %.0f MB of AFD records (%s)\n", size, withEmployees ? "90% markings" : "markings only");
    std::printf("%-16s %8.3f s %8.0f MB/s\n", "cp", cp, size / cp);
    std::printf("%-16s %8.3f s %8.0f MB/s\n", "grep", grep, size / grep);
    std::printf("%-16s %8.3f s %8.0f MB/s\n", "hand-over", handOver, size / handOver);
    std::printf("hand-over vs grep: %.1fx the throughput\n", grep / handOver);
    std::printf("hand-over vs cp:   %.2fx the time\n", handOver / cp);
    std::printf("hand-over's peak extra memory: %.1f MiB (goal: under 32 MiB)\n\n", extraMemory);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 512;
    QTemporaryDir temporary;
    const QString folder = (argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path()) + QLatin1Char('/');
    QDir().mkpath(folder);
    measure(folder, megabytes, true);
    measure(folder, megabytes, false);
    return 0;
}
