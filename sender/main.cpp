// EnvKronodex N: sends the employer and the employees to clock N.

#include "sender/SenderProgram.h"
#include "shared/clock/LoadedClockLibrary.h"
#include "shared/platform/Platform.h"
#include "shared/ui/Dialogs.h"

#include <QApplication>

// Loads the clock library first, since no send can work without it, then runs the sender with the
// real sleep as its pause.
int main(int argc, char **argv)
{
    platform::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("EnvKronodex"));
    // Stays in main for the whole run, because the sender only borrows the library.
    auto clock = LoadedClockLibrary::load(platform::executableFolder());
    if (!clock.library) {
        dialogs::show(nullptr, dialogs::Kind::Error, clock.error);
        return 1;
    }
    return runEnvKronodex(QApplication::arguments(), platform::executableFolder(), *clock.library, &platform::sleep);
}
