#include "shared/Formata.h"

#include "shared/Errors.h"

#include <charconv>
#include <limits>

static bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

QByteArray trimmedBlanks(const QByteArray &text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

QByteArray formata(const QByteArray &text, int width)
{
    if (text.size() >= width)
        return text;
    return QByteArray(width - text.size(), '0') + text;
}

QByteArray formataINT(qint64 value, QByteArrayView model)
{
    return formata(QByteArray::number(value), int(model.size()));
}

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
