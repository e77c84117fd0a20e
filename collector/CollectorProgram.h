#pragma once

#include "ClockLibrary.h"
#include "Platform.h"

#include <QString>
#include <QStringList>

// The collector's main block, after the application object exists: returns the
// program's exit status (see CollectionOutcome.h).
int runRecKronodex(const QStringList &arguments, const QString &executableFolder, ClockLibrary &clock,
                   PauseFunction pause);
