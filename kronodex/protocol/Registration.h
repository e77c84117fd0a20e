#pragma once

// The checks a clock makes on a registration, with its result codes. The library
// runs them before it sends anything, passing on what some clock may take; the
// emulator runs them again on what arrives, as the clock of its layout: a 1510
// clock takes employees by PIS and a CNPJ of digits, a 671 clock employees by
// CPF (where the contract says PIS), a CNPJ of digits and ISO 8859-1 text.

#include "dll1510/ResultCodes.h"
#include "kronodex/protocol/AfdLayout.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kronodex {

bool validCnpj(std::string_view cnpj); // 14 characters, alphanumeric rule included
bool validCpf(std::string_view cpf);   // 11 digits
bool validPis(std::string_view pis);   // 11 digits
bool printableCp1252(std::string_view text);

// 0 when the registration is acceptable, else the refusal code. clock: the
// layout of the clock that checks; none for the library.
std::int32_t checkEmpresa(std::string_view type, std::string_view identifier, std::string_view cei,
                          std::string_view companyName, std::string_view address,
                          std::optional<afd::Layout> clock = std::nullopt);
std::int32_t checkFuncionario(std::string_view operation, std::string_view pis, std::string_view name,
                              std::string_view badge, std::optional<afd::Layout> clock = std::nullopt);

} // namespace kronodex
