#pragma once

#include <string>
#include <vector>

namespace marovel {

// The engine opens a remote-inspection port, with no authentication, when its environment asks
// for one (WEBKIT_INSPECTOR_SERVER and its kin). Developer tools are off in this program
// whatever the environment says, so every such variable is removed before the engine starts,
// and child processes never see it. The one exception is a run driven by a WebDriver client
// (`keepAutomationServer`), whose server address has been checked to be a loopback one: that
// variable alone stays. WebView2 takes extra browser arguments from its environment
// (WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS), where a remote-debugging port would open the same
// way: that variable is removed too. Call before any other thread runs. Returns the names it
// removed.
std::vector<std::string> closeRemoteInspection(bool keepAutomationServer = false);

}  // namespace marovel
