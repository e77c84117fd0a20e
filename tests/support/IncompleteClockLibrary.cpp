// A library under the clock library's name that has only one of its three
// functions: the programs must name the first one missing.

#include "dll1510/Kronodex.h"

extern "C" KRONODEX_API int32_t KRONODEX_CALL coletaMarcacao(const char *, const char *, const char *, const char *)
{
    return 4;
}
