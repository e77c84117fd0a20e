# The suite's layering, checked rather than kept by convention:
#  - kronodex_shared and every *_core target know nothing of widgets: they
#    neither link Qt Widgets nor include its headers, directly or through one
#    of our headers;
#  - the stand-in clock (every target in kronodex/) knows nothing of Qt at all.
#  - every include of our own headers names them from the repository root.
# Links are checked when the build is configured; includes at build time,
# before any checked target compiles, whenever a source file changes.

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
  _kronodex_targets_below(${PROJECT_SOURCE_DIR}/kronodex stand_in)
  set(widget_free kronodex_shared)
  foreach(target IN LISTS all_targets)
    if(target MATCHES "_core$")
      list(APPEND widget_free ${target})
    endif()
  endforeach()

  set(checks "")
  foreach(target IN LISTS widget_free stand_in)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    if(target IN_LIST stand_in)
      set(rule qt)
      set(forbidden "^Qt[0-9]*::")
      set(what "o Qt")
    else()
      set(rule widgets)
      set(forbidden "^Qt[0-9]*::Widgets$")
      set(what "o Qt Widgets")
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

  # Qt Widgets' header names, as <QWidget> or <QtWidgets/QWidget> would name them.
  get_target_property(widget_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  list(FILTER widget_dirs INCLUDE REGEX "/QtWidgets$")
  set(list_file ${CMAKE_BINARY_DIR}/layering-targets.cmake)
  file(WRITE ${list_file} "set(KRONODEX_WIDGETS_DIRS \"${widget_dirs}\")\n${checks}")

  file(GLOB_RECURSE our_files CONFIGURE_DEPENDS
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
  foreach(target IN LISTS widget_free stand_in)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "UTILITY" AND NOT type STREQUAL "INTERFACE_LIBRARY")
      add_dependencies(${target} kronodex_layering)
    endif()
  endforeach()
endfunction()
