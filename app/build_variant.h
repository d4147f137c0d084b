#pragma once

#include <string_view>

namespace marovel {

// What differs between the shipped program and its test copy, fixed when each is built.
struct BuildVariant {
  // The service's login page; becomes frontendAddress.
  std::string_view serviceAddress;
  // Where WebKit's helper executables live; their presence means the runtime is installed.
  std::string_view webkitHelperFolder;
  // Only the test copy honours MAROVEL_TEST_WEBKIT_HELPER_DIR, so tests can fake a missing runtime.
  bool testHooks = false;
  // Only a build made for automated testing lets a WebDriver client drive it.
  bool automationBuiltIn = false;
  // Only the benchmark's copy has the command that sends a page a block of bytes.
  bool benchCommand = false;
};

}  // namespace marovel
