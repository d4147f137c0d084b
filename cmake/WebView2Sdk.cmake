# The WebView2 SDK: its headers and the x64 loader, from the NuGet package that
# scripts/restore-webview2-sdk unpacks (pinned and hash-checked) into the build tree. Nothing of
# it is committed.

set(MAROVEL_WEBVIEW2_SDK_DIR "" CACHE PATH
    "The unpacked Microsoft.Web.WebView2 package (holding build/native/include)")
set(sdk_header "${MAROVEL_WEBVIEW2_SDK_DIR}/build/native/include/WebView2.h")
set(sdk_loader "${MAROVEL_WEBVIEW2_SDK_DIR}/build/native/x64/WebView2Loader.dll")
if(NOT MAROVEL_WEBVIEW2_SDK_DIR OR NOT EXISTS "${sdk_header}" OR NOT EXISTS "${sdk_loader}")
  message(FATAL_ERROR
    "The Windows build needs the WebView2 SDK: set MAROVEL_WEBVIEW2_SDK_DIR to an unpacked "
    "Microsoft.Web.WebView2 package (./scripts/restore-webview2-sdk restores the pinned one); "
    "'${MAROVEL_WEBVIEW2_SDK_DIR}' holds no build/native/include/WebView2.h and x64 loader")
endif()

# GCC does not read the identifiers MIDL_INTERFACE carries: __uuidof learns them from a header
# made from the SDK's own.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ids_folder "${CMAKE_BINARY_DIR}/generated/webview2")
set(ids_header "${ids_folder}/webview2_interface_ids.h")
file(MAKE_DIRECTORY "${ids_folder}")
add_custom_command(
  OUTPUT "${ids_header}"
  COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/win/sdk/generate_interface_ids.py"
          "${sdk_header}" "${ids_header}"
  DEPENDS "${sdk_header}" "${PROJECT_SOURCE_DIR}/win/sdk/generate_interface_ids.py"
  COMMENT "Reading WebView2's interface identifiers"
  VERBATIM)
add_custom_target(webview2_interface_ids DEPENDS "${ids_header}")

add_library(webview2_sdk INTERFACE)
add_dependencies(webview2_sdk webview2_interface_ids)
# The SDK's header is Microsoft's and written for their compiler: no warnings of ours apply.
target_include_directories(webview2_sdk SYSTEM INTERFACE
  "${MAROVEL_WEBVIEW2_SDK_DIR}/build/native/include" "${PROJECT_SOURCE_DIR}/win/sdk"
  "${ids_folder}")
target_link_libraries(webview2_sdk INTERFACE "${sdk_loader}")
add_library(marovel::webview2_sdk ALIAS webview2_sdk)
set(MAROVEL_WEBVIEW2_LOADER "${sdk_loader}")
