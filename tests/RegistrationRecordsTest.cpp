/*
 * Checks how fixed-column text lines become the employee and employer records meant for the clock,
 * and which text each refusal code gets. Lines built by employeeLine and employerLine go through
 * the parsing functions, and the resulting fields are compared with expected values. One
 * parameterized test runs the table of employee cases, while plain tests cover batch order, badges
 * that raise or are skipped, the employer's kind flag and the refusal texts.
 */
#include "sender/RegistrationRecords.h"
#include "shared/Errors.h"
#include "tests/support/CaseName.h"
#include "tests/support/ExportLines.h"

#include <gtest/gtest.h>

TEST(EmployeeBatches, exclusionsFirstInFileOrderAndShortLinesDropped)
{
    const QByteArray a = employeeLine("1", "A", "1", "I"), b = employeeLine("2", "B", "2", "E"),
                     c = employeeLine("3", "C", "3", "A"), d = employeeLine("4", "D", "4", "E");
    // Cut to 95 bytes, this line is too short to be a record; it and the empty one below must drop
    // out without raising.
    const QByteArray shortLine = a.left(95);
    const EmployeeBatches batches = divideIntoBatches({a, shortLine, b, c, "", d});
    // Only operation E goes to the first list. b and d keep their file order there, as a and c do
    // in the other, although the input interleaves them.
    EXPECT_EQ(batches.exclusions, (QByteArrayList{b, d}));
    EXPECT_EQ(batches.others, (QByteArrayList{a, c}));
}

struct EmployeeCase {
    const char *name;
    QByteArray line;
    // Expected values after parsing, so the badge is padded and the name and PIS are trimmed.
    QByteArray cracha, nome, pis, operacao;
};

// Names the case in test listings instead of dumping its bytes.
KRONODEX_NAMED_CASE(EmployeeCase)

class EmployeeFields : public ::testing::TestWithParam<EmployeeCase> {};

TEST_P(EmployeeFields, asSentToTheClock)
{
    const EmployeeCase &c = GetParam();
    const FuncionarioRecord record = funcionarioFromLine(c.line);
    EXPECT_EQ(record.Cracha, c.cracha);
    EXPECT_EQ(record.Nome, c.nome);
    EXPECT_EQ(record.PIS, c.pis);
    EXPECT_EQ(record.Operacao, c.operacao);
}

// A badge is brought to at least eight digits: 00000000000000001234 gives 00001234, while
// 123456789 keeps all nine. A PIS is padded to eleven digits but not cut, so 1201234567 gains one
// zero and 012012345672 keeps its twelve. Trimming takes spaces and control characters from the
// ends only.
INSTANTIATE_TEST_SUITE_P(
    Table, EmployeeFields,
    ::testing::Values(EmployeeCase{"fourDigitsBehindTwelveZeros",
                                   employeeLine("00000000000000001234", "Ana", "12012345672", "I"), "00001234", "Ana",
                                   "12012345672", "I"},
                      EmployeeCase{"nineDigitsWhole", employeeLine("123456789", "Ana", "12012345672", "I"), "123456789",
                                   "Ana", "12012345672", "I"},
                      EmployeeCase{"twentyZerosWithE", employeeLine("00000000000000000000", "Ana", "12012345672", "E"),
                                   "00000000", "Ana", "12012345672", "E"},
                      EmployeeCase{"rightAlignedBadge", employeeLine("                  42", "Ana", "12012345672", "A"),
                                   "00000042", "Ana", "12012345672", "A"},
                      EmployeeCase{"tenDigitPisGetsOneZero", employeeLine("1", "Ana", "1201234567", "I"), "00000001",
                                   "Ana", "01201234567", "I"},
                      EmployeeCase{"twelveDigitPisKept", employeeLine("1", "Ana", "012012345672", "I"), "00000001",
                                   "Ana", "012012345672", "I"},
                      EmployeeCase{"emptyName", employeeLine("1", "", "12012345672", "I"), "00000001", "(sem nome)",
                                   "12012345672", "I"},
                      EmployeeCase{"controlCharactersTrimmed",
                                   employeeLine("\t7\x01", "\tJo\xe3o\r",
                                                "\x0b"
                                                "12012345672",
                                                "I"),
                                   "00000007", "Jo\xe3o", "12012345672", "I"},
                      EmployeeCase{"windows1252Untouched",
                                   employeeLine("1", "Concei\xe7\xe3o \x80 \x93x\x94", "12012345672", "I"), "00000001",
                                   "Concei\xe7\xe3o \x80 \x93x\x94", "12012345672", "I"},
                      EmployeeCase{"innerSpacesKept", employeeLine("1", "  Maria  da  Silva  ", "12012345672", "I"),
                                   "00000001", "Maria  da  Silva", "12012345672", "I"}),
    CaseName());

TEST(EmployeeFields, badgeThatIsNotAWholeNumberRaises)
{
    // The last badge is above 18446744073709551615, the largest unsigned 64-bit value, so it must
    // raise rather than wrap. An inner space is refused too, although leading ones are accepted.
    for (const char *badge : {"12A4", "", "1 2", "99999999999999999999"})
        EXPECT_THROW(funcionarioFromLine(employeeLine(badge, "Ana", "12012345672", "I")), ConversionError) << badge;
}

TEST(EmployeeFields, zeroBadgesAreSkippedUnlessExcluded)
{
    EXPECT_TRUE(isSkippedZeroBadge(employeeLine("00000000000000000000", "Ana", "1", "I")));
    EXPECT_TRUE(isSkippedZeroBadge(employeeLine("12345678900000000000", "Ana", "1", "A"))); // only 11-20 count
    EXPECT_TRUE(isSkippedZeroBadge(employeeLine("          0000000000", "Ana", "1", "I")));
    // An exclusion is kept even with a zero badge, which funcionarioFromLine turns into 00000000.
    EXPECT_FALSE(isSkippedZeroBadge(employeeLine("00000000000000000000", "Ana", "1", "E")));
    EXPECT_FALSE(isSkippedZeroBadge(employeeLine("00000000000000000001", "Ana", "1", "I")));
}

TEST(EmployerFields, kindFlagAndTrimmedFields)
{
    EmpresaRecord cnpj = empresaFromLine(employerLine('0', "11222333000181", "  Padaria S\xe3o Jo\xe3o  ", "Rua A, 1"));
    EXPECT_EQ(cnpj.TipoIdentificador, "1");
    EXPECT_EQ(cnpj.Identificador, "11222333000181");
    EXPECT_EQ(cnpj.RazaoSocial, "Padaria S\xe3o Jo\xe3o");
    EXPECT_EQ(cnpj.Endereco, "Rua A, 1");
    EXPECT_TRUE(cnpj.CEI.isEmpty());
    // Only '0' gives kind 1; a blank, a '1' or a missing flag gives 2.
    EXPECT_EQ(empresaFromLine(employerLine(' ', "52998224725", "X", "Y")).TipoIdentificador, "2");
    EXPECT_EQ(empresaFromLine(employerLine('1', "52998224725", "X", "Y")).TipoIdentificador, "2");
    EXPECT_EQ(empresaFromLine("").TipoIdentificador, "2");
    // A line that ends right after its flag still yields a record, with the absent columns empty.
    const EmpresaRecord oneChar = empresaFromLine("0");
    EXPECT_EQ(oneChar.TipoIdentificador, "1");
    EXPECT_TRUE(oneChar.Identificador.isEmpty() && oneChar.RazaoSocial.isEmpty() && oneChar.Endereco.isEmpty());
}

TEST(RefusalTexts, tables)
{
    EXPECT_EQ(MensagemErroCadastroEmpresa(1), QStringLiteral("CNPJ inválido"));
    EXPECT_EQ(MensagemErroCadastroEmpresa(7), QStringLiteral("CEI deve possuir 12 dígitos"));
    EXPECT_EQ(MensagemErroCadastroEmpresa(14), QStringLiteral("Sem resposta"));
    // Company codes without a text give an empty string, whereas unknown employee codes, negative
    // ones included, give a message that carries the number.
    EXPECT_EQ(MensagemErroCadastroEmpresa(15), QString());
    EXPECT_EQ(MensagemErroCadastroEmpresa(99), QString());
    EXPECT_EQ(MensagemErroCadastroFuncionario(1), QStringLiteral("Operação inválida"));
    EXPECT_EQ(MensagemErroCadastroFuncionario(12), QStringLiteral("Falha na gravação"));
    EXPECT_EQ(MensagemErroCadastroFuncionario(42), QStringLiteral("Erro inesperado 42"));
    EXPECT_EQ(MensagemErroCadastroFuncionario(-3), QStringLiteral("Erro inesperado -3"));
}
