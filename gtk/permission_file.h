#pragma once

#include <filesystem>

#include "base/result.h"
#include "window/site_permissions.h"

namespace marovel {

// The store of the user's answers in a file of the profile folder. A file that is not there
// yet is an empty store.
Result<SitePermissionStore> loadPermissionFile(const std::filesystem::path& file);

// Writes the whole store with mode 0600 to a new file beside `file` and renames it over `file`,
// so that an end mid-write leaves the old answers whole.
Result<void> savePermissionFile(const std::filesystem::path& file,
                                const SitePermissionStore& store);

}  // namespace marovel
