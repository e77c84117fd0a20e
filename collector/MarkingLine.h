#pragma once

#include <QByteArrayView>

#include <optional>

// What counts as a time marking in a file the clock library wrote: one rule
// for the filter, the set-aside and the hand-over.
namespace markingline {

// The marking records of the layouts a clock writes: Portaria 1510 and 671.
inline constexpr qsizetype kPortaria1510Length = 34;
inline constexpr qsizetype kPortaria671Length = 50;
inline constexpr qsizetype kTypePosition = 9; // 0-based: the 10th character holds the record type
// The hand-over holds a line in memory: a longer one is no record of any layout.
inline constexpr qsizetype kLongestMarking = 64 << 10;

// A line (without its line end) whose 10th character is "3".
inline bool isMarking(QByteArrayView line) { return line.size() > kTypePosition && line[kTypePosition] == '3'; }

// The header that opens a file of either layout, and the length of the
// layout's marking record: 0 for a first line that is no such header.
inline constexpr qsizetype kPortaria1510HeaderLength = 232;
inline constexpr qsizetype kPortaria671HeaderLength = 302;
inline qsizetype markingLengthOfHeader(QByteArrayView firstLine)
{
    if (firstLine.size() <= kTypePosition || firstLine[kTypePosition] != '1')
        return 0;
    if (firstLine.size() == kPortaria1510HeaderLength)
        return kPortaria1510Length;
    if (firstLine.size() == kPortaria671HeaderLength)
        return kPortaria671Length;
    return 0;
}

// The last line of a file, when no line end follows it: a marking only when it
// is whole, as long as the file's marking before it (sameFileLength, 0 when
// none) or as a marking record of the file's layout (layoutLength, told by its
// header; 0 when it has none: of either layout). A shorter one is a line cut
// off by a run that died, and reaching the host it would be a marking that
// never was: so is a line of a 671 file cut at the length of a 1510 marking.
inline bool isWholeUnendedMarking(QByteArrayView line, qsizetype sameFileLength, qsizetype layoutLength)
{
    if (!isMarking(line))
        return false;
    const qsizetype length = line.size();
    if (sameFileLength > 0 && length == sameFileLength)
        return true;
    if (layoutLength > 0)
        return length == layoutLength;
    return length == kPortaria1510Length || length == kPortaria671Length;
}

// The NSR of a marking line (positions 1 to 9), when they are digits.
inline std::optional<qint64> nsrOf(QByteArrayView line)
{
    if (line.size() < kTypePosition)
        return std::nullopt;
    qint64 nsr = 0;
    for (qsizetype at = 0; at < kTypePosition; ++at) {
        const char digit = line[at];
        if (digit < '0' || digit > '9')
            return std::nullopt;
        nsr = nsr * 10 + (digit - '0');
    }
    return nsr;
}

} // namespace markingline
