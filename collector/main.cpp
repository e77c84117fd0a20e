// RecKronodex N: collects the markings of clock N into batidas.txt, unattended.

#include "collector/CollectorProgram.h"
#include "shared/clock/LoadedClockLibrary.h"
#include "shared/platform/BoundedCall.h"
#include "shared/platform/Platform.h"

#include <QApplication>

#include <utility>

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
    CollectionRun::Options options{&platform::sleep, kCallBound, &platform::endProcessNow};
#ifdef KRONODEX_TEST_OUTCOME_MS // and one that shows its outcome for less than two seconds
    options.outcomeShownFor = std::chrono::milliseconds{KRONODEX_TEST_OUTCOME_MS};
#endif
    return runRecKronodex(QApplication::arguments(), folder, *clock.library, std::move(options));
}
