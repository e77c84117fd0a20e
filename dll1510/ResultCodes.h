#pragma once

// The result codes of the clock library's three functions (Kronodex.h): the
// only contract between the programs and whatever library lies beside them.

#include <cstdint>

namespace kronodex {

// cadastroEmpresa
namespace empresa {
inline constexpr std::int32_t kCnpjInvalido = 1, kCnpjTamanho = 2, kCpfInvalido = 3, kCpfTamanho = 4, kTipoInvalido = 5,
                              kCeiInvalido = 6, kCeiTamanho = 7, kRazaoVazia = 8, kRazaoLonga = 9,
                              kCaractereInvalido = 10, kEnderecoVazio = 11, kEnderecoLongo = 12, kDesconectado = 13,
                              kSemResposta = 14, kAceito = 15;
}

// cadastroFuncionario
namespace funcionario {
inline constexpr std::int32_t kOperacaoInvalida = 1, kPisTamanho = 2, kPisInvalido = 3, kNomeVazio = 4, kNomeLongo = 5,
                              kCaractereInvalido = 6, kCrachaVazio = 7, kCrachaTamanho = 8, kCrachaNaoNumerico = 9,
                              kDesconectado = 10, kSemResposta = 11, kFalhaGravacao = 12, kAceito = 13;
}

// coletaMarcacao
namespace coleta {
inline constexpr std::int32_t kArquivoVazio = 1, kExtensaoInvalida = 2, kFaltaExtensao = 3, kDesconectado = 4,
                              kTipoInvalido = 5, kSemResposta = 6, kRecebido = 7, kNadaAColetar = 8;
}

} // namespace kronodex
