// RecKronodex N: collects the markings of clock N into batidas.txt, unattended.

#include "collector/CollectorProgram.h"
#include "shared/clock/LoadedClockLibrary.h"
#include "shared/platform/BoundedCall.h"
#include "shared/platform/Platform.h"

#include <QApplication>

// Tests build a copy of the program that gives a call up sooner.
#ifdef KRONODEX_TEST_CALL_BOUND_MS
static constexpr std::chrono::milliseconds kCallBound{KRONODEX_TEST_CALL_BOUND_MS};
#else
static constexpr std::chrono::milliseconds kCallBound = CollectionRun::kCallBound;
#endif

int main(int argc, char **argv)
{
    platform::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RecKronodex"));
    const QString folder = platform::executableFolder();
    auto clock = LoadedClockLibrary::load(folder);
    if (!clock.library)
        return reportUnusableClockLibrary(QApplication::arguments(), folder, clock.error);
    // The run's last step is the process's last act: nothing may come between
    // it and the end that a kill could cut off (no teardown, no wait).
    return runRecKronodex(QApplication::arguments(), folder, *clock.library,
                          CollectionRun::Options{&platform::sleep, kCallBound, &platform::endProcessNow});
}
