# GoogleTest from Debian's sources, built for Windows, and the launcher that runs a test binary
# under Wine. CTest lists a binary's cases when the tests run (PRE_TEST), so nothing starts Wine
# during the build.

set(MAROVEL_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources (Debian's googletest)")
if(NOT EXISTS "${MAROVEL_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "The Windows tests need GoogleTest's sources in ${MAROVEL_GOOGLETEST_SOURCE}: "
                      "install Debian's googletest (./scripts/install-deps)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory("${MAROVEL_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
# GoogleTest's own build names its targets GTest::… already.
include(GoogleTest)

find_program(MAROVEL_WINE wine REQUIRED)
# One prefix for the run; scripts/run-windows-tests makes it and keeps its server up meanwhile.
set(MAROVEL_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "The Wine prefix the tests run in")
find_program(MAROVEL_ENV_PROGRAM env REQUIRED)
set(MAROVEL_WINE_ENVIRONMENT
    "WINEPREFIX=${MAROVEL_WINE_PREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml="
    "MAROVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "MAROVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
