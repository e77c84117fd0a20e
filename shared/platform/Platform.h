#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How the programs pause the thread (platform::sleep); tests record the pauses
// instead of sleeping.
using PauseFunction = std::function<void(int milliseconds)>;

// The few services the programs take from the system.
namespace platform {

// The folder of the running executable, ending with "/".
QString executableFolder();

// Process-wide set-up every program does first: a write past the system's
// file size limit then fails with its error, which the program reports,
// instead of a signal that ends it without a word.
void prepareProcess();

// Lets the application handle the window messages that are waiting (paints,
// timers, window state), and drops the user's input among them: a click or a
// key press that waited while the thread was busy is stale by now, and
// replayed it would start work a second time.
void processPendingMessages();

// Blocks the calling thread for milliseconds, its window's events left
// waiting: the programs' pauses after a call to the clock, and while the
// collector's outcome shows.
void sleep(int milliseconds);

// Makes folder the process's current directory; false when it cannot.
bool setCurrentDirectory(const QString &folder);

} // namespace platform
