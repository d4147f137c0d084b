# The hand-over of intercepted requests to the scheme handlers, against the runtime's fakes.
marovel_add_test_binary(webview2_conversion_tests
  LABEL windows
  TIMEOUT 60
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/web_resource_conversion_test.cpp"
  LIBRARIES marovel::desktop marovel_webview2_fakes GTest::gtest_main)
