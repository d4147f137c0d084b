/*
 * Answers `close` and `destroy` by replying first and posting the window work to the UI thread,
 * and fails other commands. The posted task owns copies of the label and of the shared requests
 * object, since it may run after the call is gone.
 */
#include "bridge/modules/window_module.h"

#include "bridge/wire/command_arguments.h"

namespace marovel {
namespace {

enum class Request { Close, Destroy };

void request(ShellPlatform& platform, const std::shared_ptr<WindowRequests>& requests, Request kind,
             const CommandCall& call) {
  const CommandArguments arguments(call.command, call.body);
  auto label = arguments.optional<std::string>("label");
  if (!label) {
    call.responder.fail(label.error().message);
    return;
  }
  // Only an absent label falls back to the calling window; an unreadable one has already failed
  // the call.
  const std::string window = label->value_or(call.windowLabel);
  // The null reply means the request was accepted, not that a window has closed.
  call.responder.respond(InvokeSuccessJson{"null"});
  platform.postToUiThread([requests, kind, window] {
    if (kind == Request::Close) {
      requests->close(window);
    } else {
      requests->destroy(window);
    }
  });
}

}  // namespace

Module makeWindowModule(std::vector<std::string> commands, std::string pageScript,
                        ShellPlatform& platform, std::shared_ptr<WindowRequests> requests) {
  Module module;
  module.name = "window";
  module.commands = std::move(commands);
  module.pageScript = std::move(pageScript);
  // The platform is held by reference and must outlive the module.
  module.run = [&platform, requests = std::move(requests)](CommandCall call) {
    if (call.command == "close") return request(platform, requests, Request::Close, call);
    if (call.command == "destroy") return request(platform, requests, Request::Destroy, call);
    call.responder.fail("command plugin:window|" + call.command +
                        " is not available in this build");
  };
  return module;
}

}  // namespace marovel
