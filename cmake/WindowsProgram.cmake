# The Windows program and its tests, cross-built with mingw-w64 and run under Wine.

enable_testing()
include(WindowsTools)
include(WebView2Sdk)

# The Win32 and WebView2 glue, on the same seam as the GTK layer.
add_library(marovel_desktop STATIC)
add_library(marovel::desktop ALIAS marovel_desktop)
target_compile_definitions(marovel_desktop PUBLIC UNICODE _UNICODE _WIN32_WINNT=0x0A00
                                                  WINVER=0x0A00)
target_link_libraries(marovel_desktop PUBLIC marovel::core marovel::webview2_sdk
  user32 gdi32 shell32 shlwapi ole32 oleaut32 uuid comctl32 dwmapi bcrypt)
marovel_target_warnings(marovel_desktop)
add_subdirectory(win)

# A GUI-subsystem program with its entry at wWinMain, and WebView2's loader beside it.
function(marovel_add_windows_program name)
  cmake_parse_arguments(ARG "TEST_HOOKS" "SERVICE_URL" "" ${ARGN})
  add_executable(${name} WIN32 "${PROJECT_SOURCE_DIR}/main.cpp")
  marovel_add_windows_resources(${name})
  target_compile_definitions(${name} PRIVATE
    "MAROVEL_SERVICE_URL=\"${ARG_SERVICE_URL}\""
    "MAROVEL_WEBKIT_HELPER_DIR=\"\""
    "MAROVEL_TEST_HOOKS=$<BOOL:${ARG_TEST_HOOKS}>"
    "MAROVEL_AUTOMATION=0"
    "MAROVEL_BENCH_COMMAND=0")
  target_link_options(${name} PRIVATE -municode)
  target_link_libraries(${name} PRIVATE marovel::desktop)
  if(ARG_TEST_HOOKS)
    target_link_libraries(${name} PRIVATE marovel::test_hooks)
  endif()
  marovel_target_warnings(${name})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${MAROVEL_WEBVIEW2_LOADER}"
            "$<TARGET_FILE_DIR:${name}>"
    VERBATIM)
endfunction()

add_subdirectory(hooks)
marovel_add_windows_program(marovel-pelto SERVICE_URL "${MAROVEL_SERVICE_URL}")
marovel_add_windows_program(marovel-pelto-shipped-copy
  SERVICE_URL "http://127.0.0.1:${MAROVEL_TEST_SERVICE_PORT}/login")

marovel_add_executable_resources_test(marovel-pelto)
marovel_add_executable_resources_test(marovel-pelto-shipped-copy)

# Linked statically: the test binaries then run under Wine with no DLL beside them.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
include(tests/unit/UnitTestSources.cmake)
marovel_add_test_binary(unit_tests
  LABEL unit
  TIMEOUT 60
  SOURCES ${MAROVEL_UNIT_TEST_SOURCES}
  LIBRARIES marovel::core marovel::test_hooks ZLIB::ZLIB GTest::gtest_main)

include(tests/windows/fakes/WebView2Fakes.cmake)
include(tests/windows/WebResourceConversionTests.cmake)

# The window in the test's own process, built by the program's own planner; needs a display.
marovel_add_test_binary(window_tests
  LABEL windows
  TIMEOUT 60
  SERIAL
  SOURCES tests/windows/window_test.cpp tests/windows/window_placement_test.cpp
          tests/windows/file_drop_test.cpp tests/windows/system_random_test.cpp
  LIBRARIES marovel::desktop GTest::gtest_main)

# The WebView2 view as the program makes it, against a runtime of fakes of the SDK's interfaces.
marovel_add_test_binary(browser_view_tests
  LABEL windows
  TIMEOUT 60
  SERIAL
  SOURCES tests/windows/browser_view_test.cpp tests/windows/fake_runtime.cpp
  LIBRARIES marovel::desktop marovel_webview2_fakes GTest::gtest_main)

# Checks that drive the built programs from a second process under Wine.
add_subdirectory(tests/windows)
