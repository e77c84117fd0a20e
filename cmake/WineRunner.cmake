# The Wine runner of a Windows build: <build>/wine-run.sh, written from
# cmake/wine-run.sh.in for the build's architecture, toolchain cache and
# compiler, which runs one of the build's programs under Wine.
#
# Included by the project built with cmake/toolchains/mingw-w64.cmake: writes
# the build's runner and, with KRONODEX_WINE on, makes it the tests' emulator.
# Run as a script, for the scripts (cmake/wine-run.sh), it writes one where no
# build of the architecture is at hand:
#   cmake -DKRONODEX_MINGW_ARCH=<GNU architecture> -DKRONODEX_WINE_RUNNER=FILE -P cmake/WineRunner.cmake

# kronodex_write_wine_runner(FILE PREFIX): the runner, as FILE, for the
# toolchain file's KRONODEX_MINGW_ARCH, KRONODEX_WINDOWS_CACHE,
# KRONODEX_WINDOWS_QT and CMAKE_CXX_COMPILER, running in the Wine prefix PREFIX.
function(kronodex_write_wine_runner file prefix)
  set(KRONODEX_WINE_PREFIX ${prefix})
  kronodex_windows_arch(${KRONODEX_MINGW_ARCH} short)
  if(short STREQUAL "x86")
    set(KRONODEX_WINE_BITS 32)
  else()
    set(KRONODEX_WINE_BITS 64)
  endif()
  kronodex_mingw_runtime_dirs(${CMAKE_CXX_COMPILER} runtime_dirs)
  set(KRONODEX_WINEPATH "Z:${KRONODEX_WINDOWS_QT}/bin")
  foreach(dir IN LISTS runtime_dirs)
    string(APPEND KRONODEX_WINEPATH ";Z:${dir}")
  endforeach()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/wine-run.sh.in ${file} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  include(${CMAKE_CURRENT_LIST_DIR}/toolchains/mingw-w64.cmake)
  get_filename_component(runner_dir ${KRONODEX_WINE_RUNNER} DIRECTORY)
  kronodex_write_wine_runner(${KRONODEX_WINE_RUNNER} ${runner_dir}/prefix-${KRONODEX_MINGW_ARCH})
else()
  option(KRONODEX_WINE "Run the Windows tests under Wine, through the build's wine-run.sh" OFF)
  kronodex_write_wine_runner(${CMAKE_BINARY_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
  if(KRONODEX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
  endif()
endif()
