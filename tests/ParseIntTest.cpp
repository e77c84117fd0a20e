/*
 * Checks the limits of text-to-integer parsing: toInt64 refuses by throwing ConversionError,
 * parseInt32 by a result that tests false.
 */
#include "shared/Errors.h"
#include "shared/ParseInt.h"

#include <gtest/gtest.h>

TEST(Int64, badgeRange)
{
    // Leading zeros must not count towards overflow.
    EXPECT_EQ(toInt64("000000000000000001234"), 1234);
    EXPECT_EQ(toInt64("9223372036854775807"), INT64_MAX);
    EXPECT_THROW(toInt64("9223372036854775808"), ConversionError);
    EXPECT_THROW(toInt64("12 34"), ConversionError);
}

TEST(Int32, aSignThenDigitsAndNothingElse)
{
    EXPECT_EQ(parseInt32("+7"), 7);
    EXPECT_EQ(parseInt32("-2147483648"), INT32_MIN);
    // 2147483648 is INT32_MAX plus one.
    for (const char *refused : {"", "+", "-", "+-1", " 1", "1 ", "2147483648", "0x10", "1e3"})
        EXPECT_FALSE(parseInt32(refused)) << refused;
}
