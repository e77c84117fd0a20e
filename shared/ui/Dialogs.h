#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message, warning and error box of the suite goes through here, so tests
// can take the boxes instead of a person.
namespace dialogs {

enum class Kind { Message, Warning, Error };

void show(QWidget *parent, Kind kind, const QString &text);

// While a hook is set, boxes go to it and nothing is shown.
using Hook = std::function<void(Kind kind, const QString &text)>;
void setHook(Hook hook);

// Every box's text also goes to the transcript while one is set (a log).
using Transcript = std::function<void(Kind kind, const QString &text)>;
void setTranscript(Transcript transcript);

// For a program that runs with nobody at the screen: from now on every box also
// goes to standard error as one line, and closes by itself after closeAfterMs
// if nobody presses OK.
void setUnattended(int closeAfterMs);

} // namespace dialogs
