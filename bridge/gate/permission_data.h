#pragma once

#include <memory>

#include "bridge/gate/grant_table.h"
#include "bridge/gate/permission_manifests.h"

namespace marovel {

// The permission part of the settings record: fixed when the record is built, read-only after.
struct PermissionData {
  PermissionManifests manifests;
  GrantTable grants;
};

// The shipped data: the ten manifests and a grant table that grants nothing. No manifest covers
// application-level commands, so `grants.hasApplicationManifest` is false.
std::shared_ptr<const PermissionData> makeShippedPermissionData();

}  // namespace marovel
