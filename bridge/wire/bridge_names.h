#pragma once

#include <string_view>

namespace marovel {

// The custom scheme that carries page calls: pages POST to "ipc://localhost/<command>".
inline constexpr std::string_view kBridgeScheme = "ipc";

// The script message handler that `window.ipc` posts to.
inline constexpr std::string_view kBridgeMessageHandler = "ipc";

// The script world the message handler is registered in. Page scripts run in another world and
// cannot reach it; only the bridge's relay, in the top-level document, runs here.
inline constexpr std::string_view kBridgeScriptWorld = "marovel-bridge";

// Commands of built-in modules are named "plugin:<module>|<command>".
inline constexpr std::string_view kModuleCommandPrefix = "plugin:";

// The one command every page may call: it fetches a large channel message parked in the queue.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__SHELL_CHANNEL__|fetch";

}  // namespace marovel
