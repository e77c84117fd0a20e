/*
 * Trims by byte value, moving inwards from both ends; a text of blanks alone becomes empty.
 */
#include "shared/Trim.h"

// Without the cast, accented Windows-1252 letters would be negative where char is signed, and
// count as blanks.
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
