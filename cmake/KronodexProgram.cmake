# kronodex_program(NAME DESCRIPTION SOURCES...): one of the suite's programs. It
# finds the clock library in its own folder, the way the programs are deployed
# beside the host application, and is installed flat into the prefix.
function(kronodex_program name description)
  add_executable(${name} ${ARGN})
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
  set_target_properties(${name} PROPERTIES
    WIN32_EXECUTABLE ON
    INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON) # the build's bin/ is laid out as an installation
  if(NOT WIN32)
    # RUNPATH $ORIGIN: the clock library is looked for beside the program, as on Windows.
    target_link_options(${name} PRIVATE "LINKER:--enable-new-dtags")
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()
