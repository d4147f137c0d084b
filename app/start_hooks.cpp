/*
 * Makes the shipped permission data and returns it as it is, unless a hook source takes it over
 * and decides the result, errors included.
 */
#include "app/start_hooks.h"

namespace marovel {

Result<std::shared_ptr<const PermissionData>> permissionDataFor(const StartHooks& hooks) {
  auto shipped = makeShippedPermissionData();
  if (!hooks.permissionData) return shipped;
  return hooks.permissionData(std::move(shipped));
}

}  // namespace marovel
