#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/page_scripts/init_script.h"

namespace marovel {

// The operating-system name the page scripts are rendered with. It selects how page URLs of
// the shell's own schemes are formed: "<scheme>://localhost/..." here, where WebKit serves
// custom schemes under their own names.
inline constexpr std::string_view kPageScriptOsName = "linux";

// The one way values enter page scripts: `JSON.parse('<json>')`, the JSON text with every
// backslash and single quote escaped, so no value can end the string literal it sits in.
std::string jsonParseExpression(const nlohmann::json& value);

// The JSON text escaped for a single-quoted JavaScript string literal. Line breaks, which
// only pretty-printed JSON contains, are escaped too so the literal stays on one line.
std::string escapeForSingleQuotedString(std::string_view jsonText);

// Replaces every `__TEMPLATE_<name>__` placeholder with `jsonParseExpression` of its value.
using TemplateValues = std::vector<std::pair<std::string, nlohmann::json>>;
std::string renderScriptTemplate(std::string_view script, const TemplateValues& values);

// The transport script: rendered once per run, the same for every view and document.
std::string renderInvokeScript(std::string_view invokeKey, std::string_view osName,
                               std::string_view channelFetchCommand);

// Scripts of the built-in modules, rendered for this platform.
std::string renderPathModuleScript();
std::string eventModuleScript();
std::string windowModuleScript();

// What a view's script list depends on besides the invoke script.
struct ViewScriptOptions {
  std::string windowLabel;
  std::string viewLabel;
  bool freezePrototype = false;
  bool useHttpsScheme = false;
  std::string osName{kPageScriptOsName};
  std::vector<std::string> moduleScripts;  // page scripts of the modules, in registration order
  std::vector<std::string> viewScripts;    // the view's own scripts from its settings
};

// Every script a view installs after `window.ipc`, in the order they must run: bootstrap,
// transport, metadata, the combined script, the module scripts (each in its own function) and
// the view's own scripts.
std::vector<InitScript> assembleViewScripts(std::string_view invokeScript,
                                            const ViewScriptOptions& options);

// Defines `window.ipc`, the page's only route to the host's "ipc" message handler. Installed
// before every other script, in every frame; it posts only from the top-level document. On
// "windows" it posts through WebView2's own channel, elsewhere to the relay below.
std::string windowIpcScript(std::string_view osName = kPageScriptOsName);

// Runs in the bridge's own script world, where alone the message handler exists, in the
// top-level document only: forwards what `window.ipc` posts.
std::string ipcRelayScript();

}  // namespace marovel
