#pragma once

#include <QString>

// Why the system refused a file operation, in Portuguese a person can act on.
// A code outside the table: on Windows, the system's own message for it, in
// the language Windows speaks to its user; elsewhere, or where Windows has no
// message, its number ("erro do sistema 22"), never the C library's words,
// which are English on most machines.

// What the table says of a path that does not exist (ENOENT and its Windows
// codes): a text of its own where a check finds the path missing first.
QString missingPath();

// From an errno value (C runtime, POSIX).
QString reasonFromErrno(int code);

// From a Windows error code (GetLastError). The table holds on every
// platform; the system's message only on Windows, with subject (a file's
// name, say) where the message has a place for one.
QString reasonFromWindowsError(unsigned long code, const QString &subject = {});

// The reason of the failure that just happened: the thread's last system
// error, read at once.
QString lastSystemReason();
