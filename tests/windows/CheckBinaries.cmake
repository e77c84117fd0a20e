# Checks the Windows programs and our Kronodex.dll as the makers' DLL would see
# them, from their headers alone (so the 32-bit build is checked where it
# cannot run): the machine, the programs' manifests, no program that imports
# Kronodex.dll (they load it when they start, so a missing or wrong one is
# their message, not the loader's), and exactly the three undecorated clock
# functions exported by ours.
#   cmake -DOBJDUMP=... -DBIN=... -DFORMAT=pei-i386|pei-x86-64 -P CheckBinaries.cmake

set(clock_functions cadastroEmpresa cadastroFuncionario coletaMarcacao)
set(failures "")

function(objdump_of file flag out)
  execute_process(COMMAND ${OBJDUMP} ${flag} ${BIN}/${file} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump ${flag} ${file} failed")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect condition message)
  if(NOT ${condition})
    set(failures "${failures}\n  ${message}" PARENT_SCOPE)
  endif()
endfunction()

foreach(file EnvKronodex.exe RecKronodex.exe ConKronodex.exe Kronodex.dll)
  objdump_of(${file} -f header)
  string(FIND "${header}" "file format ${FORMAT}" at)
  if(at EQUAL -1)
    set(failures "${failures}\n  ${file} is not ${FORMAT}")
  endif()
endforeach()

# Each program carries its manifest: themed controls, the caller's rights.
foreach(program EnvKronodex.exe RecKronodex.exe ConKronodex.exe)
  file(STRINGS ${BIN}/${program} manifest REGEX "asInvoker|Microsoft\\.Windows\\.Common-Controls")
  list(LENGTH manifest found)
  if(found LESS 2)
    set(failures "${failures}\n  ${program} carries no manifest")
  endif()
endforeach()

foreach(program EnvKronodex.exe RecKronodex.exe ConKronodex.exe)
  objdump_of(${program} -p imports)
  string(TOLOWER "${imports}" imports)
  string(FIND "${imports}" "dll name: kronodex.dll" at)
  if(NOT at EQUAL -1)
    set(failures "${failures}\n  ${program} imports Kronodex.dll: the loader would stop it before our message")
  endif()
endforeach()

# Ours exports exactly the three functions, undecorated, and needs nothing
# beside it but Windows itself.
objdump_of(Kronodex.dll -p exports)
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\] [^\n]+\n)*)" table "${exports}")
string(REGEX MATCHALL "\\] [A-Za-z_@0-9]+" exported "${CMAKE_MATCH_1}")
string(REPLACE "] " "" exported "${exported}")
list(SORT exported)
if(NOT exported STREQUAL "${clock_functions}")
  set(failures "${failures}\n  Kronodex.dll exports '${exported}'")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" needed "${exports}")
foreach(dll IN LISTS needed)
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "dll name: (kernel32|msvcrt|ws2_32)\\.dll")
    set(failures "${failures}\n  Kronodex.dll needs ${dll}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Windows binaries in ${BIN}:${failures}")
endif()
message(STATUS "${FORMAT}: no program imports Kronodex.dll; ours exports exactly ${clock_functions}")
