#pragma once

#include <QByteArray>

#include <optional>

// Decimal whole numbers with an optional sign and nothing else (no blanks);
// anything else, or a value out of range, is nothing.
std::optional<qint32> parseInt32(const QByteArray &text);
std::optional<qint64> parseInt64(const QByteArray &text);

// The same, where a number must be there: anything else raises ConversionError.
qint32 toInt32(const QByteArray &text);
qint64 toInt64(const QByteArray &text);
