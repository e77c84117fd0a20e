# cmake -DROOT=<repository> -DTARGETS=<layering-targets.cmake> -DSTAMP=<file> -P CheckIncludes.cmake
#
# Every include of our own headers names them from the repository root, so
# that no two of them (the two uKronodex.h) can be confused.
#
# Follows every file of each checked target through the headers of ours it
# includes ("shared/Errors.h", from the repository root) and fails on an
# include its rule forbids: Qt Widgets for the widget-free cores, any Qt for
# the stand-in clock. Writes STAMP when all is well.
cmake_minimum_required(VERSION 3.25)
include(${TARGETS})

set(widget_headers "")
foreach(dir IN LISTS KRONODEX_WIDGETS_DIRS)
  file(GLOB names RELATIVE ${dir} ${dir}/*)
  list(APPEND widget_headers ${names})
endforeach()

# Why an angle include breaks rule, or nothing.
function(forbidden_include name rule out)
  set(${out} "" PARENT_SCOPE)
  if(rule STREQUAL "qt")
    if(name MATCHES "^Q")
      set(${out} "o Qt" PARENT_SCOPE)
    endif()
  elseif(name MATCHES "^QtWidgets(/|$)")
    set(${out} "o Qt Widgets" PARENT_SCOPE)
  elseif(name MATCHES "^Q" AND name IN_LIST widget_headers)
    set(${out} "o Qt Widgets" PARENT_SCOPE)
  endif()
endfunction()

set(failures "")
foreach(target IN LISTS KRONODEX_CHECKED)
  set(rule ${KRONODEX_RULE_${target}})
  set(queue ${KRONODEX_FILES_${target}})
  set(seen ${queue})
  while(queue)
    list(POP_FRONT queue file)
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    file(RELATIVE_PATH shown ${ROOT} ${file})
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(ours ${ROOT}/${CMAKE_MATCH_1})
        if(EXISTS ${ours} AND NOT ours IN_LIST seen)
          list(APPEND seen ${ours})
          list(APPEND queue ${ours})
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        forbidden_include(${CMAKE_MATCH_1} ${rule} what)
        if(what)
          list(APPEND failures "  ${shown} inclui <${CMAKE_MATCH_1}>: ${target} não pode depender d${what}")
        endif()
      endif()
    endforeach()
  endwhile()
endforeach()

file(GLOB_RECURSE all_files RELATIVE ${ROOT}
  ${ROOT}/shared/* ${ROOT}/sender/* ${ROOT}/collector/* ${ROOT}/configurator/*
  ${ROOT}/kronodex/* ${ROOT}/tests/* ${ROOT}/bench/* ${ROOT}/fuzz/*)
list(FILTER all_files INCLUDE REGEX "\\.(cpp|h)$")
foreach(file IN LISTS all_files)
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX MATCH "\"([^\"]+)\"" included "${line}")
    if(NOT EXISTS ${ROOT}/${CMAKE_MATCH_1})
      list(APPEND failures "  ${file} inclui \"${CMAKE_MATCH_1}\": inclua a partir da raiz do repositório")
    endif()
  endforeach()
endforeach()

if(failures)
  list(REMOVE_DUPLICATES failures)
  list(JOIN failures "\n" shown)
  message(FATAL_ERROR "Regras de camadas e de inclusão violadas:\n${shown}")
endif()
file(TOUCH ${STAMP})
