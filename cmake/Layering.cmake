# The suite's layering, checked rather than kept by convention, from two
# facts held here:
#  - the table below: which of our folders may include headers of which
#    (a folder's files are those not in a deeper folder of the table);
#  - the target property KRONODEX_QT, set where a target is made
#    (kronodex_layer()): "none" for a target that knows nothing of Qt (the
#    stand-in clock), "core" for one that knows nothing of widgets. Such a
#    target neither links what it may not know nor includes its headers,
#    directly or through one of ours.
# Every include of our own headers names them from the repository root.
# Links are checked when the build is configured; includes at build time,
# before any checked target compiles, whenever a source file changes.

#   folder            the folders whose headers it may include (besides its own)
set(KRONODEX_LAYERS
  "dll1510          |"
  "kronodex/protocol | dll1510"
  "kronodex/library | dll1510 kronodex/protocol"
  "kronodex/emulator | dll1510 kronodex/protocol"
  "shared/platform  |"
  "shared           | shared/platform"
  "shared/clock     | dll1510 shared/platform"
  "shared/ui        | shared shared/platform"
  "sender           | dll1510 shared shared/platform shared/clock shared/ui"
  "collector        | dll1510 shared shared/platform shared/clock shared/ui"
  "configurator     | shared shared/platform shared/ui")

# kronodex_layer(QT TARGETS...): what Qt the targets may use (none or core).
function(kronodex_layer qt)
  set_target_properties(${ARGN} PROPERTIES KRONODEX_QT ${qt})
endfunction()

# Every target of dir and of the folders below it.
function(_kronodex_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _kronodex_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Everything target links, directly or through the targets it links.
function(_kronodex_link_closure target out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(usage ${current} INTERFACE_LINK_LIBRARIES)
    if(usage)
      list(APPEND links ${usage})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(kronodex_check_layering)
  _kronodex_targets_below(${PROJECT_SOURCE_DIR} all_targets)
  set(checked "")
  set(checks "")
  foreach(target IN LISTS all_targets)
    get_target_property(rule ${target} KRONODEX_QT)
    if(NOT rule)
      continue()
    endif()
    list(APPEND checked ${target})
    if(rule STREQUAL "none")
      set(forbidden "^Qt[0-9]*::")
      set(what "o Qt")
    elseif(rule STREQUAL "core")
      set(forbidden "^Qt[0-9]*::Widgets$")
      set(what "o Qt Widgets")
    else()
      message(FATAL_ERROR "Camadas: ${target} tem KRONODEX_QT \"${rule}\"; use none ou core.")
    endif()
    _kronodex_link_closure(${target} links)
    foreach(link IN LISTS links)
      if(link MATCHES "${forbidden}")
        message(FATAL_ERROR "Camadas: ${target} liga ${link}, mas não pode depender d${what}.")
      endif()
    endforeach()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(files "")
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.(cpp|h)$")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE source)
        list(APPEND files ${source})
      endif()
    endforeach()
    string(APPEND checks "list(APPEND KRONODEX_CHECKED ${target})\n"
                         "set(KRONODEX_RULE_${target} ${rule})\n"
                         "set(KRONODEX_FILES_${target} \"${files}\")\n")
  endforeach()
  set(table "")
  foreach(row IN LISTS KRONODEX_LAYERS)
    string(REGEX REPLACE " *\\| *" "|" row "${row}")
    string(STRIP "${row}" row)
    string(APPEND table "list(APPEND KRONODEX_LAYERS \"${row}\")\n")
  endforeach()

  # Qt Widgets' header names, as <QWidget> or <QtWidgets/QWidget> would name them.
  get_target_property(widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  list(FILTER widget_dirs INCLUDE REGEX "/QtWidgets$")
  set(list_file ${CMAKE_BINARY_DIR}/layering-targets.cmake)
  file(WRITE ${list_file} "set(KRONODEX_WIDGETS_DIRS \"${widget_dirs}\")\n${checks}${table}")

  file(GLOB_RECURSE our_files CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/dll1510/*.h
    ${PROJECT_SOURCE_DIR}/shared/*.h ${PROJECT_SOURCE_DIR}/shared/*.cpp
    ${PROJECT_SOURCE_DIR}/sender/*.h ${PROJECT_SOURCE_DIR}/sender/*.cpp
    ${PROJECT_SOURCE_DIR}/collector/*.h ${PROJECT_SOURCE_DIR}/collector/*.cpp
    ${PROJECT_SOURCE_DIR}/configurator/*.h ${PROJECT_SOURCE_DIR}/configurator/*.cpp
    ${PROJECT_SOURCE_DIR}/kronodex/*.h ${PROJECT_SOURCE_DIR}/kronodex/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/*.h ${PROJECT_SOURCE_DIR}/tests/*.cpp
    ${PROJECT_SOURCE_DIR}/bench/*.h ${PROJECT_SOURCE_DIR}/bench/*.cpp
    ${PROJECT_SOURCE_DIR}/fuzz/*.h ${PROJECT_SOURCE_DIR}/fuzz/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/layering.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DTARGETS=${list_file} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${our_files} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Verificando as camadas" VERBATIM)
  add_custom_target(kronodex_layering DEPENDS ${stamp})
  foreach(target IN LISTS checked)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "UTILITY" AND NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${target} kronodex_layering)
    endif()
  endforeach()
endfunction()
