#include "collector/CollectorProgram.h"

#include "collector/CollectionOutcome.h"
#include "shared/Cp1252.h"
#include "shared/EquipmentSettings.h"
#include "shared/Errors.h"
#include "shared/RunLog.h"
#include "shared/platform/Platform.h"
#include "shared/ui/Dialogs.h"

#include <QApplication>

static constexpr int kUnattendedBoxMs = 10000;

int runRecKronodex(const QStringList &arguments, const QString &executableFolder, ClockLibrary &clock,
                   CollectionRun::Options options)
{
    // Started by the host with nobody at the screen: no box may wait forever.
    dialogs::setUnattended(kUnattendedBoxMs);
    EquipmentSettings settings;
    TForm1 form1(settings, firstArgument(arguments).value_or(QByteArray()), executableFolder, clock,
                 std::move(options));
    if (form1.startupFailed())
        return exitCode(ExitStatus::kCollectorError);
    form1.show();
    const int status = QApplication::exec();
    // Closed by hand before the run ended: the markings did not arrive.
    if (const std::optional<ExitStatus> ended = form1.exitStatus())
        return exitCode(*ended);
    return status == 0 ? exitCode(ExitStatus::kCollectionFailed) : status;
}

int reportUnusableClockLibrary(const QStringList &arguments, const QString &executableFolder, const QString &why)
{
    dialogs::setUnattended(kUnattendedBoxMs);
    QString subject;
    try {
        subject = QStringLiteral("equipamento ") +
                  cp1252::toUnicode(equipmentNumberFromText(firstArgument(arguments).value_or(QByteArray())));
    } catch (const KronodexError &) {
        // An argument no run would take: the line goes without it.
    }
    RunLog log;
    log.open(executableFolder, QStringLiteral("RecKronodex"), subject);
    log.write(QStringLiteral("Erro: ") + why);
    dialogs::show(nullptr, dialogs::Kind::Error, why);
    log.write(QStringLiteral("Fim: status %1").arg(exitCode(ExitStatus::kCollectorError)));
    return exitCode(ExitStatus::kCollectorError);
}
