#pragma once

#include <QString>
#include <QStringList>

// The configurator's main block, after the application object exists.
int runConKronodex(const QStringList &arguments, const QString &executableFolder);
