/*
 * Removes the variables that begin with WEBKIT_INSPECTOR from this process's environment and
 * returns their names, sparing the automation server's address on request.
 */
#include "app/remote_inspection.h"

#include <cstdlib>
#include <string_view>

#include "app/automation_request.h"

extern char** environ;

namespace marovel {
namespace {

constexpr std::string_view kInspectionPrefix = "WEBKIT_INSPECTOR";

}  // namespace

std::vector<std::string> closeRemoteInspection(bool keepAutomationServer) {
  // Names first: unsetenv rearranges the environment being walked.
  std::vector<std::string> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (!variable.starts_with(kInspectionPrefix)) continue;
    const std::string_view name = variable.substr(0, variable.find('='));
    // The whole name must match, so a longer one with the same beginning is still removed.
    if (keepAutomationServer && name == kInspectorServerVariable) continue;
    names.emplace_back(name);
  }
  for (const auto& name : names) unsetenv(name.c_str());
  return names;
}

}  // namespace marovel
