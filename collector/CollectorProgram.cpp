/*
 * Runs a collection in its window under Qt's event loop, or reports an unusable clock library in a
 * box, and turns either ending into the process's exit status.
 */
#include "collector/CollectorProgram.h"

#include "collector/CollectionOutcome.h"
#include "shared/EquipmentSettings.h"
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
    // The event loop is never entered after a failed start.
    if (form1.startupFailed())
        return exitCode(form1.exitStatus().value_or(ExitStatus::kCollectorError));
    form1.show();
    const int status = QApplication::exec();
    // Closed by hand before the run ended: the markings did not arrive.
    if (const std::optional<ExitStatus> ended = form1.exitStatus())
        return exitCode(*ended);
    // With no status from the run, a loop result of 0 would tell the host of success, so it
    // becomes kCollectionFailed; a result of 3 stays 3.
    return status == 0 ? exitCode(ExitStatus::kCollectionFailed) : status;
}

int reportUnusableClockLibrary(const QStringList &arguments, const QString &executableFolder, const QString &why)
{
    dialogs::setUnattended(kUnattendedBoxMs);
    // Declared before the run, which keeps a reference to it.
    EquipmentSettings settings;
    CollectionRun run(settings, CollectionRun::Options{});
    dialogs::show(nullptr, dialogs::Kind::Error,
                  run.refuse(firstArgument(arguments).value_or(QByteArray()), executableFolder, why).text);
    // These options have no endProcess, so finish() returns here and the status can be read.
    run.finish();
    return exitCode(run.exitStatus().value_or(ExitStatus::kCollectorError));
}
