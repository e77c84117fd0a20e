#include "ConfiguratorProgram.h"

#include "Dialogs.h"
#include "EquipmentSettings.h"
#include "Platform.h"
#include "uKronodex.h"

#include <QApplication>

int runConKronodex(const QStringList &arguments, const QString &executableFolder)
{
    const auto argument = platform::firstArgument(arguments);
    if (!argument || argument->isEmpty()) {
        dialogs::show(nullptr, dialogs::Kind::Message, QStringLiteral("Número do equipamento não informado!"));
        return 1;
    }
    EquipmentSettings settings;
    TfrmConfig frmConfig(settings, *argument, executableFolder);
    frmConfig.show();
    return QApplication::exec();
}
