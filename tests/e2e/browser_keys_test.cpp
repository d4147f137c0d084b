#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/app_test.h"
#include "tests/support/loopback_http.h"

namespace marovel::e2e {
namespace {

using BrowserKeysTest = AppTest;

// The Cache-Control of every GET of `target` the stand-in has seen, oldest first.
Result<std::vector<std::string>> cacheControlOfGets(StandInService& service,
                                                    const std::string& target) {
  auto requests = service.requests();
  if (!requests) return requests.error();
  std::vector<std::string> found;
  for (const auto& request : *requests) {
    if (request["method"] == "GET" && request["target"] == target) {
      found.push_back(request["cacheControl"].get<std::string>());
    }
  }
  return found;
}

// One start of the program for every key, since each acts on the page the one before left.
TEST_F(BrowserKeysTest, ReloadHistoryAndPrintKeysAndMouseButtonsActOnThePage) {
  const std::string second = "/step?name=second";
  ASSERT_OK(service().steerLoginTo("/step?name=first&next=" + encodeQueryValue(second)));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_OK(service().waitForReport("first")) << diagnostics(**app);
  ASSERT_OK(x().activate(*window));
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  const Point middle{client->x + client->width / 2, client->y + client->height / 2};
  ASSERT_OK(clickAt(display(), middle));  // the link to the second step
  ASSERT_OK(service().waitForReport("second")) << diagnostics(**app);
  int shown[2] = {1, 1};  // how often "first" and "second" have been shown

  struct Reload {
    const char* keys;
    bool bypassesCache;
  };
  for (const Reload& reload : {Reload{"F5", false}, Reload{"ctrl+r", false},
                               Reload{"ctrl+F5", true}, Reload{"ctrl+shift+r", true}}) {
    SCOPED_TRACE(reload.keys);
    ASSERT_OK(pressKeys(display(), reload.keys));
    auto report = service().waitForNthReport("second", ++shown[1]);
    ASSERT_OK(report) << diagnostics(**app);
    EXPECT_EQ((*report)["data"]["navigation"], "reload");
    auto gets = cacheControlOfGets(service(), second);
    ASSERT_OK(gets);
    ASSERT_EQ(gets->size(), static_cast<std::size_t>(shown[1])) << "the stand-in saw each reload";
    EXPECT_EQ(gets->back() == "no-cache", reload.bypassesCache) << gets->back();
  }

  struct Move {
    const char* what;
    std::function<Result<void>()> input;
    int page;  // 0 for "first", 1 for "second"
  };
  const Move moves[] = {
      {"alt+Left", [&] { return pressKeys(display(), "alt+Left"); }, 0},
      {"alt+Right", [&] { return pressKeys(display(), "alt+Right"); }, 1},
      {"the back button", [&] { return clickAt(display(), middle, 8); }, 0},
      {"the forward button", [&] { return clickAt(display(), middle, 9); }, 1},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.what);
    ASSERT_OK(move.input());
    // Nothing but the history leads back to the first step: it has no link to it.
    ASSERT_OK(service().waitForNthReport(move.page == 0 ? "first" : "second", ++shown[move.page]))
        << diagnostics(**app);
  }

  // Ctrl+P brings up the desktop's print dialog for the page; Escape closes it unprinted.
  ASSERT_OK(x().activate(*window));
  ASSERT_OK(pressKeys(display(), "ctrl+p"));
  auto dialog = windowTitled(**app, "Print");
  ASSERT_OK(dialog);
  ASSERT_OK(x().activate(*dialog));
  // Looked at once it has painted more than its background.
  EXPECT_TRUE(x().waitUntil([&] {
    auto area = x().clientGeometry(*dialog);
    auto image = area ? x().capture(*area) : Result<ArgbImage>(Error{"no dialog"});
    return image && std::any_of(image->pixels.begin(), image->pixels.end(),
                                [&](std::uint32_t pixel) { return pixel != image->pixels[0]; });
  }));
  EXPECT_OK(screenshot(*dialog, "print-dialog"));
  ASSERT_OK(pressKeys(display(), "Escape"));
  EXPECT_TRUE(x().waitUntil([&] { return !x().exists(*dialog); })) << "the dialog stayed";

  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << diagnostics(**app);
}

}  // namespace
}  // namespace marovel::e2e
