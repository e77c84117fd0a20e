# 32-bit Windows: the bitness of the clock makers' stdcall DLLs.
set(KRONODEX_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
