/*
 * Builds the shared shipped permission data, filling in the manifests and leaving the grants
 * empty.
 */
#include "bridge/gate/permission_data.h"

namespace marovel {

std::shared_ptr<const PermissionData> makeShippedPermissionData() {
  auto data = std::make_shared<PermissionData>();
  data->manifests = shippedPermissionManifests();
  return data;
}

}  // namespace marovel
