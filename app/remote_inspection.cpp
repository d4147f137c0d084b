#include "app/remote_inspection.h"

#include <string_view>

#include "app/automation_request.h"
#include "app/process_environment.h"
#include "base/ascii_case.h"

namespace marovel {
namespace {

constexpr std::string_view kInspectionPrefix = "WEBKIT_INSPECTOR";
constexpr std::string_view kWebView2Arguments = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";

}  // namespace

std::vector<std::string> closeRemoteInspection(bool keepAutomationServer) {
  // Names first: removing a variable rearranges the environment being walked.
  std::vector<std::string> names;
  for (const auto& entry : environmentEntries()) {
    const std::string_view variable(entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    // Windows' names ignore case, so the runtime's variable is matched the same way.
    if (!name.starts_with(kInspectionPrefix) &&
        !equalsIgnoringAsciiCase(name, kWebView2Arguments)) {
      continue;
    }
    if (keepAutomationServer && name == kInspectorServerVariable) continue;
    names.emplace_back(name);
  }
  for (const auto& name : names) removeEnvironmentVariable(name);
  return names;
}

}  // namespace marovel
