/*
 * Turns a missing or empty equipment number into a message and status 1; otherwise shows the
 * settings window and runs the event loop.
 */
#include "configurator/ConfiguratorProgram.h"

#include "configurator/uKronodex.h"
#include "shared/EquipmentSettings.h"
#include "shared/platform/Platform.h"
#include "shared/ui/Dialogs.h"

#include <QApplication>

int runConKronodex(const QStringList &arguments, const QString &executableFolder)
{
    const auto argument = firstArgument(arguments);
    if (!argument || argument->isEmpty()) {
        dialogs::show(nullptr, dialogs::Kind::Message, QStringLiteral("Número do equipamento não informado!"));
        return 1;
    }
    // Declared before the window, which keeps a reference to it.
    EquipmentSettings settings;
    TfrmConfig frmConfig(settings, *argument, executableFolder);
    frmConfig.show();
    return QApplication::exec();
}
