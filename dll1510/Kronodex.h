/* The outside time-clock library: Kronodex.dll on Windows, libKronodex.so here.
 * Every argument is a NUL-terminated Windows-1252 string; a null pointer reads as
 * an empty one. Each call blocks until the clock has answered or given up, and
 * returns a result code. */
#ifndef KRONODEX_H
#define KRONODEX_H

#include <stdint.h>

#if defined(_WIN32)
#define KRONODEX_CALL __stdcall
#if defined(KRONODEX_BUILDING_LIBRARY)
#define KRONODEX_API __declspec(dllexport)
#else
#define KRONODEX_API __declspec(dllimport)
#endif
#else
#define KRONODEX_CALL
#define KRONODEX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 15 accepted; 1 to 14 refusals. identifierType is "1" (CNPJ) or "2" (CPF). */
KRONODEX_API int32_t KRONODEX_CALL cadastroEmpresa(const char *host, const char *port, const char *identifierType,
                                                   const char *identifier, const char *cei, const char *companyName,
                                                   const char *address);

/* 13 accepted; 1 to 12 refusals. operation is "I" include, "A" alter, "E" exclude. */
KRONODEX_API int32_t KRONODEX_CALL cadastroFuncionario(const char *host, const char *port, const char *operation,
                                                       const char *pis, const char *name, const char *badge);

/* 7 received (written to fileName, relative to the current directory); 8 nothing
 * to collect; 1 to 6 failures. kind is "N" new markings or "T" all. */
KRONODEX_API int32_t KRONODEX_CALL coletaMarcacao(const char *host, const char *port, const char *fileName,
                                                  const char *kind);

#ifdef __cplusplus
}
#endif

#endif
