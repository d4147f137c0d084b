/*
 * Takes a call through origin classification, the grant check and the module lookup, and stops at
 * the first step that refuses it, with a failure to the responder. A call that passes them all is
 * handed to its module together with the responder, so from then on the answer is the module's to
 * give.
 */
#include "bridge/call_dispatcher.h"

#include "bridge/wire/bridge_names.h"

namespace marovel {

std::optional<ModuleCommand> splitModuleCommand(std::string_view cmd) {
  // substr clamps its length, so a cmd shorter than the prefix compares unequal instead of
  // throwing.
  if (cmd.substr(0, kModuleCommandPrefix.size()) != kModuleCommandPrefix) return std::nullopt;
  const std::string_view rest = cmd.substr(kModuleCommandPrefix.size());
  const auto moduleEnd = rest.find('|');
  if (moduleEnd == std::string_view::npos) return ModuleCommand{std::string(rest), {}};
  // For "plugin:window|set_title|x" the module is window and the command set_title; the second bar
  // and what follows it are dropped.
  const std::string_view afterModule = rest.substr(moduleEnd + 1);
  return ModuleCommand{std::string(rest.substr(0, moduleEnd)),
                       std::string(afterModule.substr(0, afterModule.find('|')))};
}

CallDispatcher::CallDispatcher(OriginContext originContext, const PermissionGate& gate,
                               const ModuleRegistry& registry)
    : originContext_(std::move(originContext)), gate_(gate), registry_(registry) {}

void CallDispatcher::dispatch(InvokeRequest request, const CallSource& source,
                              InvokeResponder responder) const {
  const PageOrigin origin = request.pageAddress
                                ? classifyOrigin(*request.pageAddress, originContext_)
                                : classifyOrigin(request.pageUrl, originContext_);
  const auto grant = gate_.lookUpGrant(request.cmd, source.windowLabel, source.viewLabel, origin);
  if (auto refusal = gate_.gateCall(request.cmd, origin, grant)) {
    responder.fail(std::move(*refusal));
    return;
  }
  const auto address = splitModuleCommand(request.cmd);
  if (!address) {
    // The application registers no commands of its own.
    responder.fail("Command " + request.cmd + " not found");
    return;
  }
  // The address owns copies of its strings, so it stays valid after the request is moved away.
  runModuleCommand(*address, std::move(request), source, std::move(responder));
}

void CallDispatcher::runModuleCommand(const ModuleCommand& address, InvokeRequest request,
                                      const CallSource& source, InvokeResponder responder) const {
  const Module* module = registry_.find(address.module);
  if (module == nullptr) {
    responder.fail("plugin " + address.module + " not found");
    return;
  }
  // A module that knows the command but has no run function gives the same answer as one that does
  // not know it.
  if (!module->knows(address.command) || !module->run) {
    responder.fail("Command " + address.command + " not found");
    return;
  }
  module->run(CommandCall{address.command, std::move(request.body), std::move(request.headers),
                          source.windowLabel, source.viewLabel, std::move(responder)});
}

}  // namespace marovel
