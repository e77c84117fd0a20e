#pragma once

#include <QString>

// Why the system refused a file operation, in Portuguese a person can act on.
// The system's own text stands only where no Portuguese one is known, and never
// as a bare "Unknown error".

// From an errno value (C runtime, POSIX).
QString reasonFromErrno(int code, const QString &systemText = {});

// From a Windows error code (GetLastError).
QString reasonFromWindowsError(unsigned long code, const QString &systemText = {});

// The reason of the failure that just happened: the thread's last system error,
// read at once, or systemText (a QFile's errorString) when the system has none.
QString lastSystemReason(const QString &systemText);
