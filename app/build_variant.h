#pragma once

#include <string_view>

namespace marovel {

// What differs between the shipped program and its copies for the tests, fixed when each is
// built. What only the test and bench copies do comes with their start hooks, not from here.
struct BuildVariant {
  // The service's login page; becomes frontendAddress.
  std::string_view serviceAddress;
  // Where WebKit's helper executables live; their presence means the runtime is installed.
  std::string_view webkitHelperFolder;
  // Only a build made for automated testing lets a WebDriver client drive it.
  bool automationBuiltIn = false;
};

}  // namespace marovel
