/*
 * Checks the zero padding of equipment numbers and the two ways a first command-line argument
 * becomes one. The integer form parses the argument and pads the value; the text form pads the
 * characters as they stand and refuses those that do not fit a file name. A table runs both over
 * the same arguments, and the tests after it cover further refusals and the messages.
 */
#include "shared/EquipmentSettings.h"
#include "shared/Errors.h"
#include "shared/Formata.h"

#include <gtest/gtest.h>

TEST(Formata, fillsWithZerosAndNeverCuts)
{
    EXPECT_EQ(formata("", 3), "000");
    EXPECT_EQ(formata("7", 3), "007");
    EXPECT_EQ(formata("123456789", 8), "123456789");
    EXPECT_EQ(formata("1234", 8), "00001234");
    // The pattern's length gives the width: 000 asks for three characters, so 7 gets two zeros and
    // 1000 stays whole.
    EXPECT_EQ(formataINT(7, "000"), "007");
    EXPECT_EQ(formataINT(1000, "000"), "1000");
    EXPECT_EQ(formataINT(-5, "000"), "0-5"); // a sign is just another character
}

struct EquipmentNumberCase {
    const char *argument;
    const char *integerForm; // nullptr: ConversionError
    const char *textForm;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const EquipmentNumberCase &c, std::ostream *os) { *os << c.argument; }

class EquipmentNumber : public ::testing::TestWithParam<EquipmentNumberCase> {};

TEST_P(EquipmentNumber, fromTheFirstArgument)
{
    const auto &c = GetParam();
    if (c.integerForm)
        EXPECT_EQ(equipmentNumberFromInteger(c.argument), c.integerForm);
    else
        EXPECT_THROW(equipmentNumberFromInteger(c.argument), ConversionError);
    EXPECT_EQ(equipmentNumberFromText(c.argument), c.textForm);
}

// The rows show where the forms part. For +7 the integer form reads 7 and gives 007, while the
// text form counts two characters and gives 0+7. 2147483648 is one more than a signed 32-bit
// integer holds, so only the text form takes it.
INSTANTIATE_TEST_SUITE_P(
    Table, EquipmentNumber,
    ::testing::Values(EquipmentNumberCase{"7", "007", "007"}, EquipmentNumberCase{"0012", "012", "0012"},
                      EquipmentNumberCase{"1000", "1000", "1000"}, EquipmentNumberCase{"+7", "007", "0+7"},
                      EquipmentNumberCase{"-1", "0-1", "0-1"}, EquipmentNumberCase{"7a", nullptr, "07a"},
                      EquipmentNumberCase{" 7", nullptr, "0 7"}, EquipmentNumberCase{"7 ", nullptr, "07 "},
                      EquipmentNumberCase{"", nullptr, "000"}, EquipmentNumberCase{"+", nullptr, "00+"},
                      EquipmentNumberCase{"+-1", nullptr, "+-1"}, EquipmentNumberCase{"0x10", nullptr, "0x10"},
                      EquipmentNumberCase{"2147483648", nullptr, "2147483648"}));

TEST(EquipmentNumber, conversionErrorNamesTheText)
{
    try {
        equipmentNumberFromInteger("7a");
        FAIL() << "no error";
    } catch (const ConversionError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("'7a' não é um número inteiro válido"));
    }
}

TEST(EquipmentNumber, textFormRefusesWhatCouldLeaveTheFolder)
{
    // The refusal has to go by the argument and not by its padded form: two dots would become 0..
    // and pass for a plain name.
    for (const char *argument : {"../7", "..\\7", "/etc/7", "a/b", ".", "..", "7\n", "7\t", "\x7f"})
        EXPECT_THROW(equipmentNumberFromText(argument), UnsafeArgumentError) << argument;
    EXPECT_EQ(equipmentNumberFromText("..7"), "..7"); // a name, not a step up
}

// Each character Windows-1252 lacks would become "?" in the file name, so that
// two clocks would share one: refused as a path separator is, by both forms.
TEST(EquipmentNumber, anArgumentWindows1252CannotWriteIsRefused)
{
    const QString refused[] = {QString::fromUtf8("\u0667"), QString::fromUtf8("7\u4e03"),
                               QString::fromUtf8("\U0001F600"), QStringLiteral("7?")};
    for (const QString &argument : refused) {
        // firstArgument skips the program name and gives Windows-1252 bytes. A typed 7? is refused
        // as well, since it looks the same as a replaced character.
        const QByteArray bytes = firstArgument({QStringLiteral("RecKronodex"), argument}).value();
        EXPECT_THROW(equipmentNumberFromText(bytes), UnsafeArgumentError) << argument.toStdString();
        EXPECT_THROW(equipmentNumberFromInteger(bytes), ConversionError) << argument.toStdString();
    }
    const QByteArray written = firstArgument({QStringLiteral("RecKronodex"), QString::fromUtf8("7\u00e9")}).value();
    // The accented letter is one byte, E9, so the argument counts two characters and gets one
    // zero.
    EXPECT_EQ(equipmentNumberFromText(written), "07\xe9"); // a character it has is kept
    try {
        equipmentNumberFromText("?");
        FAIL() << "taken";
    } catch (const UnsafeArgumentError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("letras ou símbolos que aparecem aqui como '?'")))
            << error.message().toStdString();
    }
}
