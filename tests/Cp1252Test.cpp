/*
 * Checks the conversion between Windows-1252 bytes and Unicode text in both directions. Bytes to
 * text and back must lose nothing, even for bytes the set leaves unassigned. Text to bytes may
 * lose characters, and then the ok flag has to say so.
 */
#include "shared/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, everyByteSurvivesARoundTrip)
{
    QByteArray all;
    // The counter is an int because a char could not reach 256 and end the loop.
    for (int byte = 0; byte < 256; ++byte)
        all.append(static_cast<char>(byte));
    const QString text = cp1252::toUnicode(all);
    ASSERT_EQ(text.size(), 256);
    bool ok = false;
    EXPECT_EQ(cp1252::fromUnicode(text, &ok), all);
    EXPECT_TRUE(ok);
}

TEST(Cp1252, mapsTheStandardTable)
{
    struct Case {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"\x80\xe7", QStringLiteral("€ç")},
        {"Jo\xe3o Gon\xe7\x61lves", QStringLiteral("João Gonçalves")},
        {"\x8a\x9a\x9f\x99\x85", QString::fromUtf8("ŠšŸ™…")},
        {"\xa0\xff", QStringLiteral("\u00a0ÿ")},
        // Unassigned bytes stand for the control characters of the same value.
        {"\x81\x8d\x8f\x90\x9d", QStringLiteral("\u0081\u008d\u008f\u0090\u009d")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cp1252::toUnicode(c.bytes), c.text) << c.bytes.toHex().constData();
        // Starts at the opposite of the expected value, so the call itself must set it.
        bool ok = false;
        EXPECT_EQ(cp1252::fromUnicode(c.text, &ok), c.bytes) << c.bytes.toHex().constData();
        EXPECT_TRUE(ok);
    }
}

TEST(Cp1252, charactersOutsideTheSetBecomeOneQuestionMarkEach)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    // U+1F600 takes two 16-bit units in the QString, yet gives one question mark, not two.
    const Case cases[] = {
        {QStringLiteral("a\u0100b"), "a?b"},               // Ā
        {QStringLiteral("\u20ac\u2192"), "\x80?"},         // → after €
        {QString::fromUtf8("x\xF0\x9F\x98\x80y"), "x?y"},  // one character beyond 16 bits
        {QString(QChar(0xD800)) + QLatin1Char('z'), "?z"}, // a lone surrogate
    };
    for (const Case &c : cases) {
        bool ok = true;
        EXPECT_EQ(cp1252::fromUnicode(c.text, &ok), c.bytes);
        EXPECT_FALSE(ok);
    }
    // The flag may be left out.
    EXPECT_EQ(cp1252::fromUnicode(QString()), QByteArray());
}
