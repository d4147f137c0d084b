#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace marovel {

// How an installer provides the browser runtime, when it is not a folder shipped with the
// program.
enum class RuntimeInstaller { DownloadBootstrapper, EmbedBootstrapper, OfflineInstaller, Skip };

// A browser runtime shipped in a folder of its own beside the program.
struct FixedRuntimeFolder {
  std::filesystem::path folder;
};

using BrowserRuntimeInstall = std::variant<RuntimeInstaller, FixedRuntimeFolder>;

// The folder start-up points the runtime loader at, or null when the runtime is found the usual
// way.
inline const std::filesystem::path* fixedRuntimeFolder(const BrowserRuntimeInstall& install) {
  const auto* fixed = std::get_if<FixedRuntimeFolder>(&install);
  return fixed ? &fixed->folder : nullptr;
}

// Packaging settings. Only `browserRuntimeInstall` is read by the running program.
struct BundleSettings {
  std::vector<std::string> iconFiles;
  std::string minimumMacosVersion;
  std::string minimumIosVersion;
  BrowserRuntimeInstall browserRuntimeInstall = RuntimeInstaller::DownloadBootstrapper;
};

}  // namespace marovel
