# Shared build helpers: one place for warnings, embedded scripts, programs and tests.

function(marovel_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion)
  if(MAROVEL_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Fails the configure step unless `value` looks like an absolute URL: a scheme, a colon and,
# for the web schemes, an authority with a host. The program parses it again at start.
function(marovel_require_absolute_url value name)
  if(NOT value MATCHES "^[A-Za-z][A-Za-z0-9+.-]*:[^ \t\r\n]+$")
    message(FATAL_ERROR "${name} must be an absolute URL such as https://host/login; got '${value}'")
  endif()
  if(value MATCHES "^[Hh][Tt][Tt][Pp][Ss]?:" AND NOT value MATCHES "^[A-Za-z]+://[^/?#@]*@?[^/?#@:]+(:[0-9]*)?([/?#].*)?$")
    message(FATAL_ERROR "${name} must name a host: '${value}' does not parse as an absolute URL")
  endif()
endfunction()

# Embeds text files (page scripts) as std::string_view constants in namespace `ns`.
# Generates <OUTPUT>.h and <OUTPUT>.cpp in the binary dir and adds the .cpp to `target`.
function(marovel_embed_text_files target)
  cmake_parse_arguments(ARG "" "OUTPUT;NAMESPACE" "FILES" ${ARGN})
  set(header "${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT}.h")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT}.cpp")
  set(inputs "")
  foreach(file IN LISTS ARG_FILES)
    list(APPEND inputs "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endforeach()
  string(REPLACE ";" "|" joined "${inputs}")
  add_custom_command(
    OUTPUT "${header}" "${source}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUTS=${joined}" "-DHEADER=${header}" "-DSOURCE=${source}"
            "-DNAMESPACE=${ARG_NAMESPACE}" -P "${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake"
    DEPENDS ${inputs} "${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake"
    COMMENT "Embedding ${ARG_OUTPUT}"
    VERBATIM)
  # The targets are made in the top directory; a custom command only gets a build rule from a
  # target of its own directory, so this one carries it.
  add_custom_target(${ARG_OUTPUT}_embedded DEPENDS "${header}" "${source}")
  add_dependencies(${target} ${ARG_OUTPUT}_embedded)
  target_sources(${target} PRIVATE "${source}" "${header}")
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# A program is the desktop library plus its build variant: the service address it opens and,
# for the test copy only, the hooks library (a fake runtime folder, a grant file); for the
# benchmark's copy, the same hooks and the command that sends a page a block of bytes. Without
# TEST_HOOKS or BENCH_COMMAND the program links no hook at all.
function(marovel_add_program name)
  cmake_parse_arguments(ARG "TEST_HOOKS;AUTOMATION;BENCH_COMMAND" "SERVICE_URL" "" ${ARGN})
  if(ARG_BENCH_COMMAND)
    set(ARG_TEST_HOOKS TRUE)
  endif()
  add_executable(${name} "${PROJECT_SOURCE_DIR}/main.cpp")
  target_compile_definitions(${name} PRIVATE
    "MAROVEL_SERVICE_URL=\"${ARG_SERVICE_URL}\""
    "MAROVEL_WEBKIT_HELPER_DIR=\"${MAROVEL_WEBKIT_HELPER_DIR}\""
    "MAROVEL_TEST_HOOKS=$<BOOL:${ARG_TEST_HOOKS}>"
    "MAROVEL_AUTOMATION=$<BOOL:${ARG_AUTOMATION}>"
    "MAROVEL_BENCH_COMMAND=$<BOOL:${ARG_BENCH_COMMAND}>")
  target_link_libraries(${name} PRIVATE marovel::desktop)
  if(ARG_TEST_HOOKS)
    target_link_libraries(${name} PRIVATE marovel::test_hooks)
  endif()
  marovel_target_warnings(${name})
endfunction()

# One CTest entry per test case, with a timeout, a label and a home of its own so that no
# test touches a real profile. SERIAL keeps the cases from running beside any other test.
# ENVIRONMENT adds variables of the binary's own, as NAME=value.
function(marovel_add_test_binary name)
  cmake_parse_arguments(ARG "SERIAL" "LABEL;TIMEOUT" "SOURCES;LIBRARIES;ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 30)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  marovel_target_warnings(${name})
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    # Under Wine, in the run's prefix; the binary's cases are listed when the tests start.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "${MAROVEL_ENV_PROGRAM};${MAROVEL_WINE_ENVIRONMENT};${ARG_ENVIRONMENT};${MAROVEL_WINE}")
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS ${ARG_LABEL}
        RUN_SERIAL ${ARG_SERIAL})
    return()
  endif()
  set(home "${CMAKE_CURRENT_BINARY_DIR}/home-${name}")
  # The environment goes through `env` as the tests' launcher: gtest_discover_tests in CMake 3.25
  # splits a list-valued ENVIRONMENT property and keeps only its first variable.
  find_program(MAROVEL_ENV_PROGRAM env REQUIRED)
  set(launcher
    "${MAROVEL_ENV_PROGRAM};HOME=${home};XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/runtime;MAROVEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};MAROVEL_BINARY_DIR=${PROJECT_BINARY_DIR}")
  list(APPEND launcher ${ARG_ENVIRONMENT})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      LABELS ${ARG_LABEL}
      RUN_SERIAL ${ARG_SERIAL})
endfunction()
