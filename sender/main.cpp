// EnvKronodex N: sends the employer and the employees to clock N.

#include "sender/SenderProgram.h"
#include "shared/dll1510/ClockLibrary.h"
#include "shared/platform/Platform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    platform::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("EnvKronodex"));
    LinkedClockLibrary clock;
    return runEnvKronodex(QApplication::arguments(), platform::executableFolder(), clock, &platform::sleep);
}
