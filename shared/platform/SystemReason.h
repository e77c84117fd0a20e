#pragma once

#include <QString>

// Why the system refused a file operation, in Portuguese a person can act on.
// A code outside the table is named by its number ("erro do sistema 22"):
// never the system's own words, which are English on most machines.

// From an errno value (C runtime, POSIX).
QString reasonFromErrno(int code);

// From a Windows error code (GetLastError).
QString reasonFromWindowsError(unsigned long code);

// The reason of the failure that just happened: the thread's last system
// error, read at once.
QString lastSystemReason();
