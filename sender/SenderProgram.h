#pragma once

#include "shared/clock/ClockLibrary.h"
#include "shared/platform/Platform.h"

#include <QString>
#include <QStringList>

// The sender's main block, after the application object exists: returns the
// program's exit status.
int runEnvKronodex(const QStringList &arguments, const QString &executableFolder, ClockLibrary &clock,
                   PauseFunction pause);
