#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "bridge/gate/grant_table.h"
#include "bridge/gate/permission_data.h"

namespace marovel {

// Names the file through which the test copy of the program is given grants. Only the copies
// that link the test hooks look at it; the shipped program has no code that reads it.
inline constexpr char kTestGrantTableVariable[] = "MAROVEL_TEST_GRANT_TABLE";

// The grant table in `file`, written as grantTableFromJson reads it. Files over 1 MiB are
// refused unread.
Result<GrantTable> readGrantTableFile(const std::string& file);

// `shipped` with the grants of the file the environment names in kTestGrantTableVariable, or
// `shipped` itself when it names none.
Result<std::shared_ptr<const PermissionData>> withTestGrants(
    std::shared_ptr<const PermissionData> shipped);

}  // namespace marovel
