/*
 * Builds the start hooks of the test and benchmark programs, the latter by adding one module to
 * the former.
 */
#include "hooks/copy_hooks.h"

#include <cstdlib>

#include "hooks/bench_bytes_command.h"
#include "hooks/test_grant_table.h"

namespace marovel {

StartHooks testCopyHooks() {
  StartHooks hooks;
  const char* folder = std::getenv(kTestWebkitHelperFolderVariable);
  // Left unset, main() uses the build's own folder.
  if (folder != nullptr) hooks.webkitHelperFolder = folder;
  hooks.permissionData = withTestGrants;
  return hooks;
}

StartHooks benchCopyHooks() {
  StartHooks hooks = testCopyHooks();
  hooks.modules.push_back(registerBenchModule);
  return hooks;
}

}  // namespace marovel
