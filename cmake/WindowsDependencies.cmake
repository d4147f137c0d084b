# The Windows build's libraries. Debian ships nlohmann/json and Boost.URL as headers for the
# host; mingw must not see the rest of /usr/include (glibc's headers), so only those two trees
# are staged for it. Boost.URL's compiled part is built here from its own source header.

set(MAROVEL_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers")
foreach(tree boost nlohmann)
  if(NOT EXISTS "/usr/include/${tree}")
    message(FATAL_ERROR "The Windows build needs /usr/include/${tree}: install "
                        "nlohmann-json3-dev and libboost-url1.81-dev (./scripts/install-deps)")
  endif()
  if(NOT EXISTS "${MAROVEL_HOST_HEADERS}/${tree}")
    file(MAKE_DIRECTORY "${MAROVEL_HOST_HEADERS}")
    file(CREATE_LINK "/usr/include/${tree}" "${MAROVEL_HOST_HEADERS}/${tree}" SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE "${MAROVEL_HOST_HEADERS}")
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

set(boost_url_source "${CMAKE_BINARY_DIR}/generated/boost_url_src.cpp")
file(WRITE "${boost_url_source}.new" "#include <boost/url/src.hpp>\n")
file(COPY_FILE "${boost_url_source}.new" "${boost_url_source}" ONLY_IF_DIFFERENT)
add_library(boost_url STATIC "${boost_url_source}")
target_include_directories(boost_url SYSTEM PUBLIC "${MAROVEL_HOST_HEADERS}")
target_compile_definitions(boost_url PUBLIC BOOST_URL_STATIC_LINK BOOST_ALL_NO_LIB)
add_library(Boost::url ALIAS boost_url)
