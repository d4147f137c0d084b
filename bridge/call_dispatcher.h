#pragma once

#include <string>
#include <string_view>

#include "base/error_line.h"
#include "bridge/gate/page_origin.h"
#include "bridge/gate/permission_gate.h"
#include "bridge/modules/module_registry.h"
#include "bridge/wire/invoke_request.h"
#include "bridge/wire/invoke_types.h"

namespace marovel {

// The window and view a call came from.
struct CallSource {
  std::string windowLabel;
  std::string viewLabel;
};

// A module command's address: "plugin:<module>|<command>[|...]".
struct ModuleCommand {
  std::string module;
  std::string command;  // empty when the text has no "|"
};
// Nullopt for application-level commands (no "plugin:" prefix).
std::optional<ModuleCommand> splitModuleCommand(std::string_view cmd);

// Takes a call that has been read from either transport, and whose invoke key the receiver has
// checked, to its one answer: access check, then the module that owns the command.
class CallDispatcher {
 public:
  CallDispatcher(OriginContext originContext, const PermissionGate& gate,
                 const ModuleRegistry& registry);

  // Answers through `responder` at most once.
  void dispatch(InvokeRequest request, const CallSource& source, InvokeResponder responder) const;

 private:
  void runModuleCommand(const ModuleCommand& address, InvokeRequest request,
                        const CallSource& source, InvokeResponder responder) const;

  OriginContext originContext_;
  const PermissionGate& gate_;
  const ModuleRegistry& registry_;
};

}  // namespace marovel
