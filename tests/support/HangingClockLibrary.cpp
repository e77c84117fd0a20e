// A clock library whose collection never returns, after writing part of its
// file (two whole markings, a third cut off), as a maker's library might hang.

#include "dll1510/Kronodex.h"

#include <chrono>
#include <cstdio>
#include <thread>

extern "C" {

KRONODEX_API int32_t KRONODEX_CALL cadastroEmpresa(const char *, const char *, const char *, const char *, const char *,
                                                   const char *, const char *)
{
    return 14;
}

KRONODEX_API int32_t KRONODEX_CALL cadastroFuncionario(const char *, const char *, const char *, const char *,
                                                       const char *, const char *)
{
    return 11;
}

KRONODEX_API int32_t KRONODEX_CALL coletaMarcacao(const char *, const char *, const char *fileName, const char *)
{
    if (std::FILE *file = std::fopen(fileName, "wb")) {
        std::fputs("000000900316122026080012012345672\r\n000000901316122026080112012345672\r\n0000009023161220", file);
        std::fclose(file);
    }
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

} // extern "C"
