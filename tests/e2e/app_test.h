#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "tests/support/child_process.h"
#include "tests/support/result_assertions.h"
#include "tests/support/stand_in_service.h"
#include "tests/support/test_home.h"
#include "tests/support/x_queries.h"
#include "tests/support/x_session.h"

namespace marovel::e2e {

inline constexpr std::string_view kAppTitle = "Marovel Pelto";
inline constexpr std::string_view kApplicationId = "com.marovelpelto.desktop";
inline constexpr std::string_view kUserAgent = "Mozilla/5.0 MarovelPeltoDesktop/0.1.0";

// The failed-load screen's button, as its style sheet paints it in each scheme.
inline constexpr std::uint32_t kLightScreenButton = 0xFF1F4F8B;
inline constexpr std::uint32_t kDarkScreenButton = 0xFF6E9FE0;

// What a window showed, and where in it (root coordinates) a button was found.
struct ButtonShot {
  ArgbImage image;
  Point button;
};

// Where a button filled with `colour` (the failed-load screen's) is in `image`, in image
// coordinates; none when the image shows no such button.
std::optional<Rect> buttonArea(const ArgbImage& image, std::uint32_t colour);

// How many pixels of `image` inside `area` (image coordinates, clipped to the image) are dark,
// as text is: red, green and blue all below 0x60.
int darkPixelsIn(const ArgbImage& image, Rect area);

// Where the running test leaves files for a person to look at: <build>/test-output/<Suite>.<Test>.
std::filesystem::path testOutputFolder();

struct AppLaunch {
  // The program to start: the test copy unless a test names another.
  std::string program = MAROVEL_E2E_PROGRAM;
  std::vector<std::string> args;
  // Added to the test home's environment ("NAME=value"), replacing its entry of that name.
  std::vector<std::string> extraEnvironment;
};

// Each test gets its own X display with openbox, its own home and a fresh stand-in service on
// the port the test copy of the program opens, then starts the real program as a user would.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  virtual XSessionOptions sessionOptions() const { return {}; }

  // Starts the program (the test copy unless `options` names another) on this test's display,
  // with this test's home.
  Result<std::unique_ptr<ChildProcess>> launch(AppLaunch options = {});
  // The program's first top-level window that `accept` takes, once mapped and framed. Fails at
  // once when the program ends before showing one.
  Result<WindowId> waitForWindow(ChildProcess& app, const std::function<bool(WindowId)>& accept);
  // Its main window: the top-level that is not a dialog.
  Result<WindowId> mainWindow(ChildProcess& app);
  Result<WindowId> windowTitled(ChildProcess& app, std::string_view title);
  // Closes the window as the window manager does for the Close button, and waits for the end.
  Result<ExitStatus> closeAndWait(ChildProcess& app, WindowId window);
  // The program's standard error and the stand-in's log, for failure messages.
  std::string diagnostics(const ChildProcess& app) const;

  // Ends the stand-in, so that the program's address refuses connections.
  void stopService();
  // Starts a fresh stand-in on the program's port, serving TLS on `tlsPort` too when given.
  Result<void> startService(std::optional<std::uint16_t> tlsPort = std::nullopt);
  // Kills this test's X server under whatever runs on it, then starts a fresh display.
  Result<void> killAndReplaceXServer();

  // Where the test leaves files for a person to look at: <build>/test-output/<Suite>.<Test>.
  std::filesystem::path outputFolder() const;
  // The client area of `window` as the screen shows it, saved as `<name>.png` in outputFolder().
  Result<ArgbImage> screenshot(WindowId window, const std::string& name);
  // The same, once the window shows what `painted` looks for: a page may report a change before
  // the screen shows it.
  Result<ArgbImage> screenshotOnce(WindowId window, const std::string& name,
                                   const std::function<bool(const ArgbImage&)>& painted);
  // Waits until `window` shows a button filled with `colour` (the failed-load screen's), then
  // saves the window as `<name>.png` and tells where the button is.
  Result<ButtonShot> waitForScreenButton(WindowId window, std::uint32_t colour,
                                         const std::string& name);

  XQueries& x() { return session_->queries(); }
  StandInService& service() { return *service_; }
  TestHome& home() { return *home_; }
  const std::string& display() const { return session_->display(); }

 private:
  std::unique_ptr<XSession> session_;
  std::unique_ptr<StandInService> service_;
  std::unique_ptr<TestHome> home_;
};

// Starts the test copy of the program (or `program`) with exactly `environment` and `args`.
Result<std::unique_ptr<ChildProcess>> startProgram(
    std::vector<std::string> environment, std::vector<std::string> args = {},
    const std::string& program = MAROVEL_E2E_PROGRAM);

}  // namespace marovel::e2e
