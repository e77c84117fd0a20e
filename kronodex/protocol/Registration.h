#pragma once

// The checks a clock makes on a registration, with its result codes. The library
// runs them before it sends anything; the emulator runs them again on what arrives.

#include "dll1510/ResultCodes.h"

#include <cstdint>
#include <string_view>

namespace kronodex {

bool validCnpj(std::string_view cnpj); // 14 characters, alphanumeric rule included
bool validCpf(std::string_view cpf);   // 11 digits
bool validPis(std::string_view pis);   // 11 digits
bool printableCp1252(std::string_view text);

// 0 when the registration is acceptable, else the refusal code.
std::int32_t checkEmpresa(std::string_view type, std::string_view identifier, std::string_view cei,
                          std::string_view companyName, std::string_view address);
std::int32_t checkFuncionario(std::string_view operation, std::string_view pis, std::string_view name,
                              std::string_view badge);

} // namespace kronodex
