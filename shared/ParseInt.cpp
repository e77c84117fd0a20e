/*
 * Reads whole numbers from bytes through one template per step: parseWhole gives nothing for a bad
 * text, and wholeOrThrow turns that nothing into a ConversionError quoting the text.
 */
#include "shared/ParseInt.h"

#include "shared/Errors.h"

#include <charconv>

template <typename Int>
static std::optional<Int> parseWhole(const QByteArray &text)
{
    const char *first = text.constData();
    const char *last = first + text.size();
    // from_chars takes "-" but not "+"; "+-1" stays refused.
    if (first != last && *first == '+' && (last - first == 1 || first[1] != '-'))
        ++first;
    Int value{};
    const auto [end, error] = std::from_chars(first, last, value, 10);
    // Both tests are needed: "12a" converts to 12 without an error but stops before last. An empty
    // text, a lone "+" and, for qint32, "2147483648" come back as errors.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

std::optional<qint32> parseInt32(const QByteArray &text) { return parseWhole<qint32>(text); }
std::optional<qint64> parseInt64(const QByteArray &text) { return parseWhole<qint64>(text); }

template <typename Int>
static Int wholeOrThrow(const std::optional<Int> &value, const QByteArray &text)
{
    if (!value)
        throw ConversionError(text);
    return *value;
}

qint32 toInt32(const QByteArray &text) { return wholeOrThrow(parseInt32(text), text); }
qint64 toInt64(const QByteArray &text) { return wholeOrThrow(parseInt64(text), text); }
