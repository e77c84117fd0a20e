#pragma once

#include <QByteArray>

// Without the characters at or below the space (blanks and control
// characters) at both ends; every field the suite reads or checks is trimmed so.
QByteArray trimmedBlanks(const QByteArray &text);
