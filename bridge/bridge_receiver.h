#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/scheme_request.h"
#include "base/shell_platform.h"
#include "bridge/call_dispatcher.h"
#include "bridge/invoke_types.h"
#include "bridge/module_registry.h"
#include "bridge/page_origin.h"
#include "bridge/permission_gate.h"

namespace marovel {

// The label of the window that holds a view; nullopt once the view is gone.
using WindowOfView = std::function<std::optional<std::string>(const std::string& viewLabel)>;

// Delivers a posted call's successful result through a callback channel in the given view.
using ViewChannelSend = std::function<void(const std::string& viewLabel, std::uint32_t callbackId,
                                           InvokeResponse result)>;

// What the receiver is built from. The platform, registry and gate must outlive it.
struct BridgeReceiverParts {
  ShellPlatform& platform;
  const ModuleRegistry& registry;
  const PermissionGate& gate;
  std::string invokeKey;
  OriginContext originContext;
  WindowOfView windowOfView;
  ViewChannelSend channelSend;  // empty: posted calls are always answered by callback script
  ErrorLineSink errorLine = writeLineToStandardError;
};

// The shell's end of the page bridge: takes what pages send by either transport, through the
// dispatcher, and carries each answer back the way the call came. Entered on the UI thread;
// answers may come from any thread.
class BridgeReceiver {
 public:
  explicit BridgeReceiver(BridgeReceiverParts parts);

  // The bridge scheme's handler.
  void handleSchemeRequest(const std::string& viewLabel, SchemeRequest request,
                           SchemeResponder respond) const;

  // The "ipc" message handler. `documentUrl` is the URL of the document that posted `text`.
  void handlePostedMessage(const std::string& viewLabel, std::string_view text,
                           std::string_view documentUrl) const;

 private:
  ShellPlatform& platform_;
  WindowOfView windowOfView_;
  ViewChannelSend channelSend_;
  CallDispatcher dispatcher_;
};

}  // namespace marovel
