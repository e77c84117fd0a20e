// RecKronodex N: collects the markings of clock N into batidas.txt, unattended.

#include "collector/CollectorProgram.h"
#include "shared/dll1510/ClockLibrary.h"
#include "shared/platform/Platform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    platform::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RecKronodex"));
    LinkedClockLibrary clock;
    return runRecKronodex(QApplication::arguments(), platform::executableFolder(), clock, &platform::sleep);
}
