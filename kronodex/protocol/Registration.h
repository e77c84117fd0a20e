#pragma once

// The checks a clock makes on a registration, with its result codes. The library
// runs them before it sends anything; the emulator runs them again on what arrives.

#include <cstdint>
#include <string_view>

namespace kronodex {

// Employer codes.
namespace empresa {
inline constexpr std::int32_t kCnpjInvalido = 1, kCnpjTamanho = 2, kCpfInvalido = 3, kCpfTamanho = 4,
                              kTipoInvalido = 5, kCeiInvalido = 6, kCeiTamanho = 7, kRazaoVazia = 8,
                              kRazaoLonga = 9, kCaractereInvalido = 10, kEnderecoVazio = 11, kEnderecoLongo = 12,
                              kDesconectado = 13, kSemResposta = 14, kAceito = 15;
}
// Employee codes.
namespace funcionario {
inline constexpr std::int32_t kOperacaoInvalida = 1, kPisTamanho = 2, kPisInvalido = 3, kNomeVazio = 4,
                              kNomeLongo = 5, kCaractereInvalido = 6, kCrachaVazio = 7, kCrachaTamanho = 8,
                              kCrachaNaoNumerico = 9, kDesconectado = 10, kSemResposta = 11, kFalhaGravacao = 12,
                              kAceito = 13;
}
// Collection codes.
namespace coleta {
inline constexpr std::int32_t kArquivoVazio = 1, kExtensaoInvalida = 2, kFaltaExtensao = 3, kDesconectado = 4,
                              kTipoInvalido = 5, kSemResposta = 6, kRecebido = 7, kNadaAColetar = 8;
}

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
