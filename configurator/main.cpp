// ConKronodex N: edits where clock N is reached, in ConfigNNN.ini.

#include "configurator/ConfiguratorProgram.h"
#include "shared/platform/Platform.h"

#include <QApplication>

int main(int argc, char **argv)
{
    platform::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ConKronodex"));
    return runConKronodex(QApplication::arguments(), platform::executableFolder());
}
