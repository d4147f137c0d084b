# Fakes of WebView2's interfaces for the Windows layer's in-process tests, generated from the
# SDK's header so that each override is checked against the declaration it stands in for.
# Each interface brings the versions it extends; name the newest one the header has.

set(MAROVEL_WEBVIEW2_FAKED_INTERFACES
  ICoreWebView2Environment15
  ICoreWebView2Controller4
  ICoreWebView2ControllerOptions4
  ICoreWebView2_28
  ICoreWebView2Settings9
  ICoreWebView2Profile8
  ICoreWebView2WebResourceRequest
  ICoreWebView2WebResourceResponse
  ICoreWebView2HttpRequestHeaders
  ICoreWebView2HttpResponseHeaders
  ICoreWebView2HttpHeadersCollectionIterator
  ICoreWebView2WebResourceRequestedEventArgs2
  ICoreWebView2WebMessageReceivedEventArgs2
  ICoreWebView2NavigationStartingEventArgs3
  ICoreWebView2NewWindowRequestedEventArgs3
  ICoreWebView2DownloadStartingEventArgs
  ICoreWebView2DownloadOperation
  ICoreWebView2PermissionRequestedEventArgs3
  ICoreWebView2ProcessFailedEventArgs3
  ICoreWebView2Deferral
  ICoreWebView2NavigationCompletedEventArgs2
  ICoreWebView2ContentLoadingEventArgs
  ICoreWebView2FrameCreatedEventArgs
  ICoreWebView2Frame7)

set(fakes_folder "${CMAKE_BINARY_DIR}/generated/webview2-fakes")
set(fakes_header "${fakes_folder}/webview2_fakes.h")
set(fakes_generator "${CMAKE_CURRENT_LIST_DIR}/generate_webview2_fakes.py")
set(fakes_sdk_header "${MAROVEL_WEBVIEW2_SDK_DIR}/build/native/include/WebView2.h")
file(MAKE_DIRECTORY "${fakes_folder}")
add_custom_command(
  OUTPUT "${fakes_header}"
  COMMAND "${Python3_EXECUTABLE}" "${fakes_generator}" "${fakes_sdk_header}" "${fakes_header}"
          ${MAROVEL_WEBVIEW2_FAKED_INTERFACES}
  DEPENDS "${fakes_sdk_header}" "${fakes_generator}" "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Writing fakes of WebView2's interfaces"
  VERBATIM)
add_custom_target(webview2_fakes_header DEPENDS "${fakes_header}")

# Only the tests link this: the program never sees the fakes' folder.
add_library(marovel_webview2_fakes INTERFACE)
add_dependencies(marovel_webview2_fakes webview2_fakes_header)
target_include_directories(marovel_webview2_fakes INTERFACE "${fakes_folder}"
                                                            "${PROJECT_SOURCE_DIR}")
target_link_libraries(marovel_webview2_fakes INTERFACE marovel::webview2_sdk)

marovel_add_test_binary(webview2_fakes_tests
  LABEL windows
  TIMEOUT 60
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/fakes_test.cpp"
  LIBRARIES marovel::desktop marovel_webview2_fakes GTest::gtest_main)
