/*
 * Gives each end-to-end test its surroundings and its eyes on the screen. SetUp fills the session,
 * the service and the home, which launch and the window queries then use through the accessors.
 * Windows are found by polling the X server with a predicate, and what they show is judged by
 * scanning captured pixels. Failures travel back as Result errors, with the program's output
 * attached when a window never appears. Restarting the service or the X server replaces the shared
 * objects, so references taken earlier from service(), x() or display() must not be kept across
 * it.
 */
#include "tests/e2e/app_test.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <system_error>

namespace marovel::e2e {

// The smallest rectangle holding every run of at least kButtonRun pixels of `colour` in a row,
// since text in the same colour makes only short runs. None when fewer than kButtonPixels pixels
// make such runs.
std::optional<Rect> buttonArea(const ArgbImage& image, std::uint32_t colour) {
  // Both limits count pixels in long runs only: a button 40 wide and 10 high gives 10 runs of 40,
  // which just reaches 400, while one 39 wide gives none at all.
  constexpr int kButtonRun = 40;
  constexpr int kButtonPixels = 400;
  // The bounds start inverted, so the first long run sets all four through min and max. Right and
  // bottom are inclusive.
  int left = image.width, top = image.height, right = -1, bottom = -1, count = 0;
  for (int y = 0; y < image.height; ++y) {
    const std::uint32_t* row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width;) {
      int end = x;
      while (end < image.width && row[end] == colour) ++end;
      if (end - x >= kButtonRun) {
        count += end - x;
        left = std::min(left, x);
        right = std::max(right, end - 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
      // On a pixel of another colour the inner loop leaves end equal to x, so x must step by one
      // here or the scan would never move on.
      x = end > x ? end : x + 1;
    }
  }
  if (count < kButtonPixels) return std::nullopt;
  // Inclusive bounds need the extra one: left 10 and right 49 make a width of 40.
  return Rect{left, top, right - left + 1, bottom - top + 1};
}

int darkPixelsIn(const ArgbImage& image, Rect area) {
  int dark = 0;
  // Clipping happens in the loop bounds: an area with x -5 and width 20 covers columns 0 to 14,
  // and one wholly outside the image counts 0.
  for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, image.height); ++y) {
    for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, image.width); ++x) {
      const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(y * image.width + x)];
      if (((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60) {
        ++dark;
      }
    }
  }
  return dark;
}

void AppTest::SetUp() {
  // The virtual sessionOptions() is called from SetUp rather than a constructor, so a derived
  // fixture's override takes effect.
  auto session = XSession::start(sessionOptions());
  ASSERT_OK(session);
  session_ = std::move(*session);
  auto service = StandInService::start();
  ASSERT_OK(service);
  service_ = std::move(*service);
  auto home = TestHome::create();
  ASSERT_OK(home);
  home_ = std::move(*home);
}

Result<std::unique_ptr<ChildProcess>> startProgram(std::vector<std::string> environment,
                                                   std::vector<std::string> args,
                                                   const std::string& program) {
  SpawnOptions options;
  options.args = std::move(args);
  options.environment = std::move(environment);
  return ChildProcess::spawn(program, std::move(options));
}

Result<std::unique_ptr<ChildProcess>> AppTest::launch(AppLaunch options) {
  auto environment = home_->environment(display());
  for (const auto& extra : options.extraEnvironment) {
    // An entry of the same name is replaced: the first one would be the one a program reads.
    const std::string name = extra.substr(0, extra.find('=') + 1);
    // The name keeps its equals sign, so "HOME=" removes the HOME entry but not one called
    // HOMEPAGE. When two extras share a name, the later one wins.
    std::erase_if(environment,
                  [&name](const std::string& entry) { return entry.starts_with(name); });
    environment.push_back(extra);
  }
  return startProgram(std::move(environment), std::move(options.args), options.program);
}

Result<WindowId> AppTest::waitForWindow(ChildProcess& app,
                                        const std::function<bool(WindowId)>& accept) {
  std::optional<WindowId> found;
  // The wait ends early for either of two reasons, a window found or the program gone, so a true
  // result alone does not mean success; `found` decides that, and `settled` only picks the error
  // text.
  bool settled = x().waitUntil([&] {
    for (auto candidate : x().toplevelsOf(app.pid())) {
      if (accept(candidate)) {
        found = candidate;
        return true;
      }
    }
    return !app.running();
  });
  if (!found) {
    std::string why = settled ? "the program ended before it showed the window"
                              : "the program did not show the window in time";
    return Error{why + "\n" + diagnostics(app)};
  }
  if (auto managed = x().waitUntilManaged(*found); !managed) return managed.error();
  return *found;
}

Result<WindowId> AppTest::mainWindow(ChildProcess& app) {
  return waitForWindow(app, [this](WindowId candidate) {
    auto types = x().windowTypes(candidate);
    // A window that lists no types at all also counts as the main window, since the search then
    // ends at once.
    return std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG") == types.end();
  });
}

Result<WindowId> AppTest::windowTitled(ChildProcess& app, std::string_view title) {
  return waitForWindow(app, [&](WindowId candidate) { return x().title(candidate) == title; });
}

Result<ExitStatus> AppTest::closeAndWait(ChildProcess& app, WindowId window) {
  if (auto sent = x().sendDeleteWindow(window); !sent) return sent.error();
  return app.waitForExit(kDefaultWait);
}

std::string AppTest::diagnostics(const ChildProcess& app) const {
  // The service is null after stopService or a failed startService, and diagnostics must still
  // work then.
  return "--- program standard error:\n" + app.standardError() + "--- stand-in log:\n" +
         (service_ ? service_->log() : std::string("(stopped)\n"));
}

void AppTest::stopService() { service_.reset(); }

Result<void> AppTest::startService(std::optional<std::uint16_t> tlsPort) {
  service_.reset();
  auto service = StandInService::start(kTestServicePort, tlsPort);
  if (!service) return service.error();
  service_ = std::move(service).value();
  return success();
}

Result<void> AppTest::killAndReplaceXServer() {
  // The server is killed while the session object still exists, and only then is the session
  // dropped. Should the new start fail, session_ stays null and x() and display() cannot be used.
  if (auto killed = session_->killServer(); !killed) return killed.error();
  session_.reset();
  auto session = XSession::start(sessionOptions());
  if (!session) return session.error();
  session_ = std::move(session).value();
  return success();
}

std::filesystem::path AppTest::outputFolder() const { return testOutputFolder(); }

std::filesystem::path testOutputFolder() {
  // There is a current test only while one is running, so this must not be called outside a test.
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const char* build = std::getenv("MAROVEL_BINARY_DIR");
  std::filesystem::path folder = std::filesystem::path(build != nullptr ? build : ".") /
                                 "test-output" /
                                 (std::string(test->test_suite_name()) + "." + test->name());
  std::error_code ignored;
  // Parameterised tests have slashes in their names, as in Builds/RemoteInspection, so several
  // levels may be needed. An error is not reported here; it surfaces when a file is written to the
  // folder.
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

Result<ButtonShot> AppTest::waitForScreenButton(WindowId window, std::uint32_t colour,
                                                const std::string& name) {
  std::optional<Rect> area;
  std::optional<Rect> client;
  x().waitUntil([&] {
    // Geometry is read anew in each round, so the capture and the offset added below belong to the
    // same position even if the window moves while waiting.
    client = x().clientGeometry(window);
    auto captured = client ? x().capture(*client) : Result<ArgbImage>(Error{"no window"});
    area = captured ? buttonArea(*captured, colour) : std::nullopt;
    return area.has_value();
  });
  if (!area || !client) return Error{"the window never showed the screen's button"};
  auto image = screenshot(window, name);
  if (!image) return image.error();
  // Adds the client area's origin to the button's centre: a client at (100, 50) with a button at
  // (20, 30) sized 80 by 24 gives (160, 92).
  return ButtonShot{
      std::move(image).value(),
      {client->x + area->x + area->width / 2, client->y + area->y + area->height / 2}};
}

Result<ArgbImage> AppTest::screenshot(WindowId window, const std::string& name) {
  auto client = x().clientGeometry(window);
  if (!client) return Error{"the window has no geometry"};
  auto image = x().capture(*client);
  if (!image) return image.error();
  if (auto saved = writeArgbAsPng(*image, outputFolder() / (name + ".png")); !saved) {
    return saved.error();
  }
  return image;
}

Result<ArgbImage> AppTest::screenshotOnce(WindowId window, const std::string& name,
                                          const std::function<bool(const ArgbImage&)>& painted) {
  std::optional<ArgbImage> shown;
  x().waitUntil([&] {
    auto client = x().clientGeometry(window);
    auto image = client ? x().capture(*client) : Result<ArgbImage>(Error{"no geometry"});
    if (!image || !painted(*image)) return false;
    // The very image that `painted` accepted is kept and saved, since a second capture might show
    // something else.
    shown = std::move(image).value();
    return true;
  });
  if (!shown) return Error{"the window never showed what " + name + " waits for"};
  if (auto saved = writeArgbAsPng(*shown, outputFolder() / (name + ".png")); !saved) {
    return saved.error();
  }
  return std::move(*shown);
}

}  // namespace marovel::e2e
