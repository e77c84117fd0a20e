#pragma once

#include "collector/Unit1.h"
#include "shared/clock/ClockLibrary.h"

#include <QString>
#include <QStringList>

// The collector's main block, after the application object exists: returns the
// program's exit status (see CollectionOutcome.h) where the run does not end
// the process itself (options.endProcess).
int runRecKronodex(const QStringList &arguments, const QString &executableFolder, ClockLibrary &clock,
                   CollectionRun::Options options);

// When the clock library beside the program cannot be used: says why, the
// collector's way (a box that closes by itself, standard error, the log), and
// returns status 2.
int reportUnusableClockLibrary(const QStringList &arguments, const QString &executableFolder, const QString &why);
