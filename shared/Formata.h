#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Without the characters at or below the space (blanks and control
// characters) at both ends; every field the suite reads or checks is trimmed so.
QByteArray trimmedBlanks(const QByteArray &text);

// Left-fills text with "0" up to width; never cuts a longer text.
QByteArray formata(const QByteArray &text, int width);

// The decimal text of value, left-filled with "0" up to the length of model ("000").
QByteArray formataINT(qint64 value, QByteArrayView model);

// Decimal whole numbers with an optional sign and nothing else (no blanks);
// anything else, or a value out of range, is nothing.
std::optional<qint32> parseInt32(const QByteArray &text);
std::optional<qint64> parseInt64(const QByteArray &text);

// The same, where a number must be there: anything else raises ConversionError.
qint32 toInt32(const QByteArray &text);
qint64 toInt64(const QByteArray &text);
