#include "shared/Cp1252.h"

#include <array>

// Windows-1252 by its fixed table rather than a codec: Qt's codec for it exists
// only where Qt was built with ICU, which Windows builds of Qt are not.

namespace cp1252 {

namespace {

// The characters of the bytes 0x80 to 0x9F; every other byte is its Latin-1
// character. The five bytes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the control characters of the same value, as Windows'
// own conversion has it, so that every byte survives a round trip.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

constexpr char16_t unicodeOf(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t(byte);
}

// The byte of a character, or -1 when Windows-1252 has none.
int byteOf(char16_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return character;
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == character)
            return int(0x80 + i);
    return -1;
}

} // namespace

QString toUnicode(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(unicodeOf(static_cast<unsigned char>(byte)));
    return text;
}

QByteArray fromUnicode(const QString &text, bool *ok)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    bool allKnown = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // A character beyond the 16-bit range is one character, one "?".
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        const int byte = QChar::isSurrogate(unit) ? -1 : byteOf(unit);
        if (byte < 0) {
            allKnown = false;
            bytes.append('?');
        } else {
            bytes.append(static_cast<char>(byte));
        }
    }
    if (ok)
        *ok = allKnown;
    return bytes;
}

} // namespace cp1252
