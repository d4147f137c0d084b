#include "app/remote_inspection.h"

#include <cstdlib>
#include <string_view>

extern char** environ;

namespace marovel {
namespace {

constexpr std::string_view kInspectionPrefix = "WEBKIT_INSPECTOR";

}  // namespace

std::vector<std::string> closeRemoteInspection() {
  // Names first: unsetenv rearranges the environment being walked.
  std::vector<std::string> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (!variable.starts_with(kInspectionPrefix)) continue;
    names.emplace_back(variable.substr(0, variable.find('=')));
  }
  for (const auto& name : names) unsetenv(name.c_str());
  return names;
}

}  // namespace marovel
