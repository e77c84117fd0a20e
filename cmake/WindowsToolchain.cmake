# The Windows toolchain's facts (cmake/windows-toolchain.env, which the scripts
# source too) as CMake variables of the same names, and what follows from them:
#   windows_qt_version, windows_arch_x86, windows_arch_x64  as in the file
#   KRONODEX_WINDOWS_CACHE  the toolchain cache ($ENV{KRONODEX_WINDOWS_CACHE},
#                           else windows_cache_default)
# Read by the toolchain file, and so by the project.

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
