#include "collector/CollectorProgram.h"

#include "collector/CollectionOutcome.h"
#include "collector/Unit1.h"
#include "shared/EquipmentSettings.h"
#include "shared/platform/Dialogs.h"
#include "shared/platform/Platform.h"

#include <QApplication>

static constexpr int kUnattendedBoxMs = 10000;

int runRecKronodex(const QStringList &arguments, const QString &executableFolder, ClockLibrary &clock,
                   PauseFunction pause)
{
    // Started by the host with nobody at the screen: no box may wait forever.
    dialogs::setUnattended(kUnattendedBoxMs);
    EquipmentSettings settings;
    TForm1 form1(settings, platform::firstArgument(arguments).value_or(QByteArray()), executableFolder, clock,
                 std::move(pause));
    if (form1.startupFailed())
        return kCollectorError;
    form1.show();
    const int status = QApplication::exec();
    // Closed by hand before the run ended: the markings did not arrive.
    return form1.exitStatus().value_or(status == 0 ? kCollectionFailed : status);
}
