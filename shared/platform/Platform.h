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

// The first command-line argument as Windows-1252 bytes; none when it is missing.
std::optional<QByteArray> firstArgument(const QStringList &arguments);

// Lets the application handle the window messages that are waiting.
void processPendingMessages();

// Pauses the thread.
void sleep(int milliseconds);

// Makes folder the process's current directory; false when it cannot.
bool setCurrentDirectory(const QString &folder);

} // namespace platform
