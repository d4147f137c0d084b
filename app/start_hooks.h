#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/shell_platform.h"
#include "bridge/gate/permission_data.h"

namespace marovel {

class Application;
struct ShellServices;

// What a copy of the program built for the tests or the benchmark adds to its start, handed
// over by its entry point. The shipped program hands over none. The core names no hook: they
// live in a library that only those copies link, so the shipped program has none of their code.
struct StartHooks {
  using PermissionSource = std::function<Result<std::shared_ptr<const PermissionData>>(
      std::shared_ptr<const PermissionData> shipped)>;
  using ModuleRegistration = std::function<Result<void>(Application& app, ShellPlatform& platform,
                                                        ShellServices& services)>;

  // Where the entry point's desktop looks for the web engine's helper programs, instead of the
  // folder the build found them in.
  std::optional<std::string> webkitHelperFolder;
  // Makes the permission data the start uses out of the shipped data. It runs on the settings
  // thread; an error is a fatal stop.
  PermissionSource permissionData;
  // Registered after the shell's own modules and initialised with them; an error is a fatal
  // stop.
  std::vector<ModuleRegistration> modules;
};

// The permission data of a start with `hooks`: the shipped data, passed through the hooks'
// source when they have one.
Result<std::shared_ptr<const PermissionData>> permissionDataFor(const StartHooks& hooks);

}  // namespace marovel
