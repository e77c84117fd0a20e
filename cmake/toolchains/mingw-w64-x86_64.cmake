# 64-bit Windows, for a 64-bit clock library.
set(KRONODEX_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
