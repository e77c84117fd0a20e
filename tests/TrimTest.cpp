#include "shared/Trim.h"

#include <gtest/gtest.h>

// The programs' blank is any byte up to the space: control characters and NULs
// too, which no field the host writes means to keep at its ends.
TEST(TrimmedBlanks, takesEveryByteUpToTheSpaceFromBothEndsOnly)
{
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {QByteArray("\0\x01 7 \x1f\0", 7), "7"},
        {"a b", "a b"},
        {"\xa0x\xa0", "\xa0x\xa0"}, // a Windows-1252 no-break space is a character
        {"\x7f", "\x7f"},
    };
    for (const auto &[text, trimmed] : cases)
        EXPECT_EQ(trimmedBlanks(text), trimmed) << text.toHex().constData();
}
