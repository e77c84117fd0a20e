#pragma once

#include "shared/clock/LoadedClockLibrary.h"

#include <QString>

#include <stdexcept>

// The clock library of this build (bin/), loaded as the programs load it.
inline ClockLibrary &builtClockLibrary()
{
    static const LoadedClockLibrary::Loaded loaded = LoadedClockLibrary::load(QStringLiteral(KRONODEX_BIN_DIR));
    if (!loaded.library)
        throw std::runtime_error(loaded.error.toStdString());
    return *loaded.library;
}
