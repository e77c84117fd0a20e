/*
 * Checks company and employee registrations field by field and returns the first refusal code, or
 * 0. The two check functions share the helpers for modulo-11 check digits and allowed characters,
 * and nothing is kept between calls. An optional clock layout narrows what passes; without one,
 * whatever either layout might take is let through.
 */
#include "kronodex/protocol/Registration.h"

#include <algorithm>

namespace kronodex {

static bool isDigit(char c) { return c >= '0' && c <= '9'; }
static bool allDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), isDigit); }

// Modulo-11 check digit over values with the given weights; remainders below 2 give 0.
template <std::size_t N>
static int mod11Digit(std::string_view text, const int (&weights)[N])
{
    // Reads N characters unchecked, so callers test the length first. A sum of 162 leaves 8 and
    // gives 3; a rest of 0 or 1 would give 11 or 10, not a single digit, hence 0.
    int sum = 0;
    for (std::size_t i = 0; i < N; ++i)
        sum += (static_cast<unsigned char>(text[i]) - '0') * weights[i];
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

bool validCnpj(std::string_view cnpj)
{
    // Under the alphanumeric rule the first twelve may be uppercase letters, each
    // worth its character code minus 48; the check digits stay numeric.
    if (cnpj.size() != 14 || !isDigit(cnpj[12]) || !isDigit(cnpj[13]))
        return false;
    if (!std::all_of(cnpj.begin(), cnpj.begin() + 12, [](char c) { return isDigit(c) || (c >= 'A' && c <= 'Z'); }))
        return false;
    static const int first[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int second[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // The second digit is computed over thirteen characters, the first check digit among them.
    return mod11Digit(cnpj, first) == cnpj[12] - '0' && mod11Digit(cnpj, second) == cnpj[13] - '0';
}

bool validCpf(std::string_view cpf)
{
    // The length test must come first: the code below reads up to cpf[10].
    if (cpf.size() != 11 || !allDigits(cpf))
        return false;
    static const int first[9] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int second[10] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    return mod11Digit(cpf, first) == cpf[9] - '0' && mod11Digit(cpf, second) == cpf[10] - '0';
}

bool validPis(std::string_view pis)
{
    if (pis.size() != 11 || !allDigits(pis))
        return false;
    static const int weights[10] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (std::size_t i = 0; i < 10; ++i)
        sum += (pis[i] - '0') * weights[i];
    // The same rule as mod11Digit in another form: a rest of 0 or 1 gives 11 or 10, and both
    // become 0.
    int digit = 11 - sum % 11;
    if (digit >= 10)
        digit = 0;
    return digit == pis[10] - '0';
}

bool printableCp1252(std::string_view text)
{
    // Empty text passes, so callers test for emptiness themselves.
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
        // The five bytes Windows-1252 leaves without a character.
        return byte != 0x81 && byte != 0x8d && byte != 0x8f && byte != 0x90 && byte != 0x9d;
    });
}

// What a clock of layout writes in its records; anything else it refuses.
static bool printableIn(std::optional<afd::Layout> clock, std::string_view text)
{
    // An empty clock compares unequal to P671, so the library applies the Windows-1252 rule alone.
    // A 671 clock needs both: byte 0x80 passes the first and fails the second.
    return printableCp1252(text) && (clock != afd::Layout::P671 || afd::printableLatin1(text));
}

// The order of the tests decides which code is returned when several fields are wrong, so moving
// one changes the answers.
std::int32_t checkEmpresa(std::string_view type, std::string_view identifier, std::string_view cei,
                          std::string_view companyName, std::string_view address, std::optional<afd::Layout> clock)
{
    using namespace empresa;
    if (type == "1") {
        if (identifier.size() != 14)
            return kCnpjTamanho;
        // Both layouts' CNPJ fields are numeric: a lettered CNPJ has no room in them.
        if (!validCnpj(identifier) || (clock && !allDigits(identifier)))
            return kCnpjInvalido;
    } else if (type == "2") {
        if (identifier.size() != 11)
            return kCpfTamanho;
        if (!validCpf(identifier))
            return kCpfInvalido;
    } else {
        return kTipoInvalido;
    }
    // The CEI is optional: empty passes, and otherwise it must be 12 digits, with no check digit
    // verified.
    if (!cei.empty()) {
        if (cei.size() != 12)
            return kCeiTamanho;
        if (!allDigits(cei))
            return kCeiInvalido;
    }
    if (companyName.empty())
        return kRazaoVazia;
    // Sizes count bytes, which are characters in these single-byte code pages.
    if (companyName.size() > 150)
        return kRazaoLonga;
    // An empty address passes here and is refused just below with its own code.
    if (!printableIn(clock, companyName) || !printableIn(clock, address))
        return kCaractereInvalido;
    if (address.empty())
        return kEnderecoVazio;
    if (address.size() > 100)
        return kEnderecoLongo;
    return 0;
}

std::int32_t checkFuncionario(std::string_view operation, std::string_view pis, std::string_view name,
                              std::string_view badge, std::optional<afd::Layout> clock)
{
    using namespace funcionario;
    // All three operations go through every check below, so an "E" needs a valid name and badge
    // too.
    if (operation != "I" && operation != "A" && operation != "E")
        return kOperacaoInvalida;
    // PIS and CPF both have 11 digits, so one length test and one pair of codes serve for either.
    if (pis.size() != 11)
        return kPisTamanho;
    // The clock decides whether it takes a PIS or a CPF; the library refuses
    // only what is neither.
    const bool valid = !clock                        ? validPis(pis) || validCpf(pis)
                       : *clock == afd::Layout::P671 ? validCpf(pis)
                                                     : validPis(pis);
    if (!valid)
        return kPisInvalido;
    if (name.empty())
        return kNomeVazio;
    if (name.size() > 52)
        return kNomeLongo;
    if (!printableIn(clock, name))
        return kCaractereInvalido;
    if (badge.empty())
        return kCrachaVazio;
    // Digits are tested before length: "12A" gives kCrachaNaoNumerico, while "123" gives
    // kCrachaTamanho.
    if (!allDigits(badge))
        return kCrachaNaoNumerico;
    if (badge.size() != 8)
        return kCrachaTamanho;
    return 0;
}

} // namespace kronodex
