#pragma once

#include <memory>

#include "app/application.h"
#include "base/result.h"
#include "base/shell_platform.h"
#include "bridge/channels/channel_data_queue.h"
#include "bridge/events/event_emitter.h"
#include "bridge/modules/window_requests.h"

namespace marovel {

// What the shell's modules serve, made when they are registered and shared with them: the
// windows and the run handler reach the modules' state through these, never by looking it up.
struct ShellServices {
  std::shared_ptr<EventEmitter> events;
  std::shared_ptr<WindowRequests> windowRequests;
  std::shared_ptr<ChannelDataQueue> channels;
};

// Registers the shell's nine modules in their order: path, event, window, webview, app,
// resources, image, menu, then the channel module, and returns the services they were made
// over. Stops at the first module whose setup fails. The platform must outlive the
// application.
Result<ShellServices> registerShellModules(Application& app, ShellPlatform& platform);

}  // namespace marovel
