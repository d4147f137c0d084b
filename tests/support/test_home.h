#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace marovel::e2e {

// A throw-away home for one run of the program: HOME and the XDG folders under a fresh temporary
// folder, a private runtime folder, and a user-dirs.dirs that names a download folder of its own,
// so nothing a test does reaches a real profile. Removed with everything in it on destruction.
class TestHome {
 public:
  static Result<std::unique_ptr<TestHome>> create();
  ~TestHome();
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path dataHome() const { return root_ / "data"; }
  std::filesystem::path configHome() const { return root_ / "config"; }
  std::filesystem::path cacheHome() const { return root_ / "cache"; }
  std::filesystem::path runtimeDir() const { return root_ / "runtime"; }
  // XDG_DOWNLOAD_DIR as user-dirs.dirs names it; deliberately not ~/Downloads.
  std::filesystem::path downloadDir() const { return root_ / "Fetched reports"; }
  // Where the program keeps its browser profile.
  std::filesystem::path profileDir() const { return dataHome() / "com.marovelpelto.desktop"; }

  // The complete environment for a child: the folders above, PATH, a UTF-8 locale, DISPLAY when
  // given, and a session bus address where nothing listens (so no bus is started on demand).
  std::vector<std::string> environment(const std::optional<std::string>& display) const;

 private:
  explicit TestHome(std::filesystem::path root) : root_(std::move(root)) {}
  Result<void> populate() const;

  std::filesystem::path root_;
};

}  // namespace marovel::e2e
