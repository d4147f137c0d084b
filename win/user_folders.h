#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace marovel {

// The per-user local application-data folder (FOLDERID_LocalAppData), or nullopt when the
// system cannot say.
std::optional<std::filesystem::path> localAppDataFolder();
// The user's download folder (FOLDERID_Downloads), or nullopt.
std::optional<std::filesystem::path> downloadsFolder();

// The user's default user-interface language as a locale name ("en-US", or a neutral "fi"),
// or nothing when the system cannot name it.
std::vector<std::string> userInterfaceLanguages();

}  // namespace marovel
