#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marovel {

// The argument a WebDriver server starts the program with, and the variable it sets to the
// address the engine's automation server must listen on.
inline constexpr std::string_view kAutomationArgument = "--automation";
inline constexpr std::string_view kInspectorServerVariable = "WEBKIT_INSPECTOR_SERVER";

// True for an address the engine would listen on only on this machine, written as the engine
// reads it: "127.a.b.c:port" or "[::1]:port", port 1-65535. Host names are refused: what they
// resolve to is not ours to decide.
bool isLoopbackInspectorAddress(std::string_view address);

// Whether this run is driven by a WebDriver client.
struct AutomationDecision {
  bool enabled = false;
  // When automation was asked for and refused: the reason, for standard error.
  std::optional<std::string> refusal;
};

// Automation runs only in a build that has it, when the arguments (after the program's name)
// ask for it and the server address is a loopback one. Anything else leaves the run as the
// shipped program's; a build without automation ignores the argument, as it does every other.
AutomationDecision decideAutomation(bool builtIn, const std::vector<std::string>& arguments,
                                    std::optional<std::string_view> inspectorServer);

}  // namespace marovel
