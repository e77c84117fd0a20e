# The Windows toolchain's facts (cmake/windows-toolchain.env, which the scripts
# source too) as CMake variables of the same names, and what follows from them:
#   windows_qt_version, windows_arch_x86, windows_arch_x64  as in the file
#   KRONODEX_WINDOWS_CACHE  the toolchain cache ($ENV{KRONODEX_WINDOWS_CACHE},
#                           else windows_cache_default)
# Read by the toolchain file, by the Wine runner in script mode, and by the
# project through the toolchain file.

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/windows-toolchain.env kronodex_facts REGEX "^[A-Za-z_0-9]+=")
foreach(fact IN LISTS kronodex_facts)
  string(REGEX MATCH "^([A-Za-z_0-9]+)=(.*)$" fact "${fact}")
  set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
unset(kronodex_facts)

# As the scripts take it: set and not empty.
if(NOT "$ENV{KRONODEX_WINDOWS_CACHE}" STREQUAL "")
  set(KRONODEX_WINDOWS_CACHE "$ENV{KRONODEX_WINDOWS_CACHE}")
else()
  set(KRONODEX_WINDOWS_CACHE "${windows_cache_default}")
endif()

# kronodex_windows_arch(GNU_ARCH OUT): the README's name (x86, x64) of a GNU one.
function(kronodex_windows_arch gnu out)
  foreach(short x86 x64)
    if(gnu STREQUAL windows_arch_${short})
      set(${out} ${short} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "Unknown Windows architecture ${gnu} (cmake/windows-toolchain.env names "
                      "${windows_arch_x86} and ${windows_arch_x64})")
endfunction()

# kronodex_mingw_runtime_dirs(COMPILER OUT): the folders of the MinGW runtime
# DLLs a program of COMPILER needs beside it (libstdc++, libgcc_s and
# libwinpthread), as the compiler itself finds them.
function(kronodex_mingw_runtime_dirs compiler out)
  execute_process(COMMAND ${compiler} -print-libgcc-file-name
    OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  execute_process(COMMAND ${compiler} -print-file-name=libwinpthread-1.dll
    OUTPUT_VARIABLE winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
  # -print-file-name echoes a name it does not find.
  if(NOT status EQUAL 0 OR NOT IS_ABSOLUTE "${libgcc}" OR NOT IS_ABSOLUTE "${winpthread}")
    message(FATAL_ERROR "${compiler} did not say where its runtime is (${libgcc}, ${winpthread})")
  endif()
  set(dirs "")
  foreach(file IN ITEMS "${libgcc}" "${winpthread}")
    cmake_path(GET file PARENT_PATH dir)
    cmake_path(NORMAL_PATH dir)
    list(APPEND dirs "${dir}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${out} "${dirs}" PARENT_SCOPE)
endfunction()
