# Checks the Windows programs and our Kronodex.dll as the makers' DLL would see
# them, from their headers alone (so the 32-bit build is checked where it
# cannot run): the machine, the programs' manifests, exactly the three
# undecorated clock functions imported from Kronodex.dll, and exactly those
# three exported by ours.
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

# The names imported from Kronodex.dll: the lines of its block in objdump -p.
function(kronodex_imports text out)
  set(names "")
  set(inside OFF)
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: (.*)$")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
      if(dll STREQUAL "kronodex.dll")
        set(inside ON)
      else()
        set(inside OFF)
      endif()
    elseif(inside AND line MATCHES "^[ \t]+[0-9a-f]+[ \t]+[0-9]+[ \t]+([A-Za-z_][A-Za-z_@0-9]*)[ \t]*$")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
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

foreach(program EnvKronodex.exe RecKronodex.exe)
  objdump_of(${program} -p imports)
  kronodex_imports("${imports}" names)
  if(NOT names STREQUAL "${clock_functions}")
    set(failures "${failures}\n  ${program} imports from Kronodex.dll: '${names}'")
  endif()
endforeach()
objdump_of(ConKronodex.exe -p imports)
kronodex_imports("${imports}" names)
if(names)
  set(failures "${failures}\n  ConKronodex.exe needs no clock library, but imports '${names}'")
endif()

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
message(STATUS "${FORMAT}: the programs import exactly ${clock_functions} from Kronodex.dll; ours exports exactly them")
