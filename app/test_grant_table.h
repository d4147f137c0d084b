#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/build_variant.h"
#include "base/result.h"
#include "bridge/gate/grant_table.h"
#include "bridge/gate/permission_data.h"

namespace marovel {

// Names the file through which the test copy of the program is given grants. Only builds with
// test hooks look at it; the shipped program grants nothing, whatever the environment says.
inline constexpr std::string_view kTestGrantTableVariable = "MAROVEL_TEST_GRANT_TABLE";

// The grant table in `file`, written as grantTableFromJson reads it. Files over 1 MiB are
// refused unread.
Result<GrantTable> readGrantTableFile(const std::string& file);

// The shipped permission data, whose grant table is empty; for a build with test hooks whose
// environment names a grant file, the same manifests with the grants of that file.
Result<std::shared_ptr<const PermissionData>> permissionDataFor(const BuildVariant& variant);

}  // namespace marovel
