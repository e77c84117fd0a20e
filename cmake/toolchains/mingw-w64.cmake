# Cross-compiles for Windows with Debian's MinGW-w64 (posix threads). The
# including file sets KRONODEX_MINGW_ARCH to a GNU architecture name of
# cmake/windows-toolchain.env.
include(${CMAKE_CURRENT_LIST_DIR}/../WindowsToolchain.cmake)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KRONODEX_MINGW_ARCH})

set(kronodex_triple ${KRONODEX_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${kronodex_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kronodex_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${kronodex_triple}-windres)
set(CMAKE_DLLTOOL ${kronodex_triple}-dlltool)

# Qt and GoogleTest for Windows live in the toolchain cache that
# scripts/windows-toolchain.sh fills, outside any checkout.
set(KRONODEX_WINDOWS_QT ${KRONODEX_WINDOWS_CACHE}/qt-${windows_qt_version}-${KRONODEX_MINGW_ARCH})
set(CMAKE_FIND_ROOT_PATH
  /usr/${kronodex_triple}
  ${KRONODEX_WINDOWS_QT}
  ${KRONODEX_WINDOWS_CACHE}/googletest-${KRONODEX_MINGW_ARCH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's own Qt of the same version provides moc, rcc and uic.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
