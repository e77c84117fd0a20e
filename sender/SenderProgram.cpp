/*
 * Refuses to start without an equipment number, then runs the window until it closes. The settings
 * are declared before the window because it keeps a reference to them.
 */
#include "sender/SenderProgram.h"

#include "sender/uKronodex.h"
#include "shared/EquipmentSettings.h"
#include "shared/platform/Platform.h"
#include "shared/ui/Dialogs.h"

#include <QApplication>

int runEnvKronodex(const QStringList &arguments, const QString &executableFolder, ClockLibrary &clock,
                   PauseFunction pause)
{
    const auto argument = firstArgument(arguments);
    if (!argument || argument->isEmpty()) {
        dialogs::show(nullptr, dialogs::Kind::Message, QStringLiteral("Número do equipamento não informado!"));
        return 1;
    }
    EquipmentSettings settings;
    TfrmEnvia frmEnvia(settings, *argument, executableFolder, clock, std::move(pause));
    frmEnvia.show();
    const int status = QApplication::exec();
    // Closing the window gives the loop a normal exit status, so a failed start has to be asked
    // for separately.
    return frmEnvia.startupFailed() ? 1 : status;
}
