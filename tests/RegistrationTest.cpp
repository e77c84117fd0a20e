/*
 * Checks which CNPJ, CPF and PIS numbers pass their check digits, and which bytes count as
 * printable Windows-1252.
 */
#include "kronodex/protocol/Registration.h"

#include <gtest/gtest.h>

TEST(CheckDigits, table)
{
    using namespace kronodex;
    EXPECT_TRUE(validCnpj("11222333000181"));
    EXPECT_TRUE(validCnpj("12ABC34501DE35")); // alphanumeric CNPJ
    EXPECT_TRUE(validCnpj("00000000000000"));
    EXPECT_FALSE(validCnpj("11222333000180"));
    EXPECT_FALSE(validCnpj("12ABC34501DE3A")); // check digits stay numeric
    EXPECT_FALSE(validCnpj("1122233300018"));
    EXPECT_FALSE(validCnpj("11.222.333/0001-81"));

    EXPECT_TRUE(validCpf("52998224725"));
    EXPECT_TRUE(validCpf("12345678909"));
    EXPECT_FALSE(validCpf("52998224724"));
    EXPECT_FALSE(validCpf("5299822472A"));

    // The weights 3, 2, 9 down to 2 give a sum of 119; 119 mod 11 is 9, and 11 - 9 is the final 2.
    EXPECT_TRUE(validPis("12012345672"));
    EXPECT_TRUE(validPis("12345678900")); // 11 - remainder gives 10: the digit is 0
    EXPECT_TRUE(validPis("13098765436"));
    EXPECT_FALSE(validPis("12012345670"));
    EXPECT_FALSE(validPis("1201234567"));
}

TEST(Printable, windows1252)
{
    using kronodex::printableCp1252;
    EXPECT_TRUE(printableCp1252("Jos\xe9 \x80\x9f\xa0\xff"));
    // Three control characters, then the five bytes that Windows-1252 leaves unassigned.
    for (const char *bad : {"\x01", "\x1f", "\x7f", "\x81", "\x8d", "\x8f", "\x90", "\x9d"})
        EXPECT_FALSE(printableCp1252(bad)) << int(static_cast<unsigned char>(bad[0]));
}
