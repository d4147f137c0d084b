#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "tests/support/child_process.h"
#include "tests/support/test_home.h"

namespace marovel::e2e {

// A program of the test's desktop, the default one for each of `types` (MIME types such as
// "inode/directory", or "x-scheme-handler/mailto" for a scheme's addresses): it appends each
// address or path it is given to `log`, one a line. Each program needs a `name` of its own.
void registerDesktopProgram(const TestHome& home, const std::string& name,
                            const std::vector<std::string>& types,
                            const std::filesystem::path& log);

// The lines of `file`; none when it does not exist.
std::vector<std::string> linesOf(const std::filesystem::path& file);

// A private session bus with a stand-in for the desktop's notification service on it
// (notification_server.py), which reports each call on its standard output.
class NotificationBus {
 public:
  Result<void> start(const std::filesystem::path& folder);
  const std::string& address() const { return address_; }

  // The `nth` Notify the service was asked (1 for the first), once it came.
  Result<nlohmann::json> waitForNotify(int nth = 1);
  // Returns once the service has answered a call made now: whatever was sent to it before has
  // reached it by then.
  Result<void> sync();
  // Every Notify so far.
  std::vector<nlohmann::json> notifies() const;
  // The service reports that the user took `action` of notification `id`, as the desktop does.
  Result<void> click(std::uint32_t id, const std::string& action = "default");

 private:
  Result<std::unique_ptr<ChildProcess>> startTool(const std::string& program,
                                                  std::vector<std::string> args);

  std::string address_;
  std::unique_ptr<ChildProcess> daemon_;
  std::unique_ptr<ChildProcess> server_;
};

}  // namespace marovel::e2e
