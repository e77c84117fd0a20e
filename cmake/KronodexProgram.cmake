# kronodex_program(NAME DESCRIPTION SOURCES...): one of the suite's programs,
# installed into KRONODEX_PROGRAMS_DESTINATION, where the clock library it
# loads from its own folder when it starts goes too (ours on Linux, the
# maker's on Windows).
function(kronodex_program name description)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kronodex_explicit_encoding)
  if(WIN32)
    # Version information, and the manifest: themed controls, the caller's rights.
    set(KRONODEX_PROGRAM ${name})
    set(KRONODEX_DESCRIPTION "${description}")
    set(KRONODEX_MANIFEST ${PROJECT_SOURCE_DIR}/cmake/Kronodex.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/Kronodex.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
    target_sources(${name} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
    if(MSVC)
      target_sources(${name} PRIVATE ${KRONODEX_MANIFEST})
    endif()
  endif()
  set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
  install(TARGETS ${name} RUNTIME DESTINATION ${KRONODEX_PROGRAMS_DESTINATION} COMPONENT programs)
endfunction()
