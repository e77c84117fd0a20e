#pragma once

#include "collector/Unit1.h"
#include "shared/clock/ClockLibrary.h"
#include "shared/platform/Platform.h"

#include <QString>
#include <QStringList>

#include <chrono>

// The collector's main block, after the application object exists: returns the
// program's exit status (see CollectionOutcome.h). A call to the library that
// never returned ends the process there and then (status 1).
int runRecKronodex(const QStringList &arguments, const QString &executableFolder, ClockLibrary &clock,
                   PauseFunction pause, std::chrono::milliseconds callBound = TForm1::kCallBound);

// When the clock library beside the program cannot be used: says why, the
// collector's way (a box that closes by itself, standard error, the log), and
// returns status 2.
int reportUnusableClockLibrary(const QStringList &arguments, const QString &executableFolder, const QString &why);
