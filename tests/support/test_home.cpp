/*
 * Builds a temporary directory tree for one run of a program, and the environment that points the
 * program at it. create() makes the root folder, then populate() adds the subfolders and the
 * download setting; environment() only formats paths. The destructor removes the whole tree, so a
 * child using it has to end first.
 */
#include "tests/support/test_home.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace marovel::e2e {

Result<std::unique_ptr<TestHome>> TestHome::create() {
  std::error_code error;
  auto base = std::filesystem::temp_directory_path(error);
  if (error) return Error{"no temporary folder: " + error.message()};
  // Short, because sockets are made under the runtime folder and their paths are limited.
  std::string pattern = (base / "marovel-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return Error{"mkdtemp failed for " + pattern};
  // The object owns the folder before it is filled, so when populate() fails the destructor still
  // removes what was made.
  std::unique_ptr<TestHome> home(new TestHome(pattern));
  if (auto populated = home->populate(); !populated) return populated.error();
  return home;
}

TestHome::~TestHome() {
  std::error_code ignored;
  // Removing entries needs write and search permission on their folder, so the owner's rights are
  // put back on the root in case a test took them away.
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

Result<void> TestHome::populate() const {
  std::error_code error;
  for (const auto& folder : {dataHome(), configHome(), cacheHome(), runtimeDir(), downloadDir()}) {
    std::filesystem::create_directories(folder, error);
    if (error) return Error{"cannot create " + folder.string() + ": " + error.message()};
  }
  if (chmod(runtimeDir().c_str(), 0700) != 0) return Error{"cannot chmod " + runtimeDir().string()};
  std::ofstream userDirs(configHome() / "user-dirs.dirs");
  // $HOME is written literally for the reader of the file to expand, and the quotes keep the space
  // in the name: XDG_DOWNLOAD_DIR="$HOME/Fetched reports".
  userDirs << "XDG_DOWNLOAD_DIR=\"$HOME/" << downloadDir().filename().string() << "\"\n";
  if (!userDirs) return Error{"cannot write user-dirs.dirs"};
  return success();
}

std::vector<std::string> TestHome::environment(const std::optional<std::string>& display) const {
  const char* path = std::getenv("PATH");
  std::vector<std::string> entries = {
      "HOME=" + root_.string(),
      "XDG_DATA_HOME=" + dataHome().string(),
      "XDG_CONFIG_HOME=" + configHome().string(),
      "XDG_CACHE_HOME=" + cacheHome().string(),
      "XDG_RUNTIME_DIR=" + runtimeDir().string(),
      "PATH=" + std::string(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"),
      "LANG=C.UTF-8",
      "NO_AT_BRIDGE=1",
      "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtimeDir() / "no-bus").string(),
  };
  if (display) entries.push_back("DISPLAY=" + *display);
  return entries;
}

}  // namespace marovel::e2e
