// A collection of many markings from the emulator, beside cp of the file it gives.
//
//   bench_collection [MARKINGS]     (default 1000000)

#include "BenchClock.h"
#include "ClockLibrary.h"
#include "collector/PunchFilter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int markings = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    QTemporaryDir folder;
    BenchClock clock(folder.filePath(QStringLiteral("relogio")));
    LinkedClockLibrary library;
    library.cadastroFuncionario("127.0.0.1", clock.port(), "I", "12012345672", "Jos\xe9", "00000001");
    clock.punch("12012345672", markings);

    const QByteArray output = folder.filePath(QStringLiteral("batidas.txt")).toLocal8Bit();
    QElapsedTimer timer;
    timer.start();
    const int code = library.coletaMarcacao("127.0.0.1", clock.port(), output, "N");
    const double collect = timer.nsecsElapsed() / 1e9;
    const double megabytes = QFileInfo(QString::fromLocal8Bit(output)).size() / 1e6;

    timer.restart();
    QProcess::execute(QStringLiteral("cp"), {QString::fromLocal8Bit(output), folder.filePath(QStringLiteral("copia.txt"))});
    const double cp = timer.nsecsElapsed() / 1e9;

    timer.restart();
    FiltrarBatidas(folder.path() + QLatin1Char('/'));
    const double filter = timer.nsecsElapsed() / 1e9;

    std::printf("%d markings, %.1f MB of AFD, code %d\n", markings, megabytes, code);
    std::printf("%-24s %8.3f s %8.0f markings/s\n", "coletaMarcacao", collect, markings / collect);
    std::printf("%-24s %8.3f s\n", "cp of the same file", cp);
    std::printf("%-24s %8.3f s\n", "FiltrarBatidas", filter);
    return code == 7 ? 0 : 1;
}
