# One Windows test program's tests listed as ctest lists them when it starts
# (gtest_discover_tests, DISCOVERY_MODE PRE_TEST: the program run under Wine):
#   cmake -DINCLUDE=<build>/tests/<program>[N]_include.cmake -P tests/windows/Discover.cmake
# ctest lists the programs one after another; scripts/windows-test.sh lists
# them side by side first, and ctest then finds the lists newer than the
# programs and takes them. The tests themselves are ctest's to add.
# GoogleTestAddTests.cmake lists at once when it is included by a script (as
# a build step does); here it is included as by ctest.
unset(CMAKE_SCRIPT_MODE_FILE)
function(add_test)
endfunction()
function(set_tests_properties)
endfunction()
include("${INCLUDE}")
