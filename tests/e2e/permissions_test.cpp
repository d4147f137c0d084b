#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/app_test.h"
#include "tests/support/desktop_stand_ins.h"
#include "tests/support/loopback_http.h"

namespace marovel::e2e {
namespace {

// Permission bits of `file`, or -1 when it is no regular file.
int fileMode(const std::filesystem::path& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<int>(status.st_mode & 07777);
}

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the links page shows below a strip `strip` pixels high: its white top half and its
// blue bottom half in their places.
std::function<bool(const ArgbImage&)> linksPageBelow(int strip) {
  return [strip](const ArgbImage& image) {
    auto at = [&image](int x, int y) {
      return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                          static_cast<std::size_t>(x)];
    };
    return image.height > strip + 10 && at(image.width - 10, strip + 5) == 0xFFFFFFFF &&
           at(image.width - 10, image.height - 10) == 0xFFEEEEFF;
  };
}

// Whether a dialog shows its heading: dark text in its top left corner, where the page under
// a dialog that is not drawn yet has none.
bool headingDrawn(const ArgbImage& image) {
  return darkPixelsIn(image, Rect{10, 10, 240, 35}) > 50;
}

class PermissionsTest : public AppTest {
 protected:
  std::filesystem::path answersFile() { return home().profileDir() / "site-permissions.json"; }

  // Clicks the page-filling button of the stand-in's /ask page `name`, waits for the strip
  // that asks, and answers it with `keys` (Alt and the answer's underlined letter).
  void askAndAnswer(ChildProcess& app, WindowId window, const std::string& name,
                    const std::string& keys, const std::string& screenshotName) {
    ASSERT_OK(service().waitForReport(name + "-ready")) << diagnostics(app);
    auto client = x().clientGeometry(window);
    ASSERT_TRUE(client);
    ASSERT_OK(clickAt(display(), {client->x + client->width / 2, client->y + client->height / 2}));
    ASSERT_OK(service().waitForReport(name + "-resized")) << "no strip above the page\n"
                                                          << diagnostics(app);
    if (!screenshotName.empty()) {
      EXPECT_OK(screenshot(window, screenshotName));
    }
    ASSERT_OK(pressKeys(display(), keys));
  }
};

TEST_F(PermissionsTest, AnswersAreAskedPerOriginKeptInAPrivateFileAndAppliedAfterARestart) {
  const std::string other = service().otherOriginUrl("/ask?name=other");
  ASSERT_OK(service().steerLoginTo("/ask?name=desk&next=" + encodeQueryValue(other)));
  {
    auto app = launch();
    ASSERT_OK(app);
    auto window = mainWindow(**app);
    ASSERT_OK(window);
    auto ready = service().waitForReport("desk-ready");
    ASSERT_OK(ready) << diagnostics(**app);
    EXPECT_EQ((*ready)["data"]["permission"], "default");
    EXPECT_EQ((*ready)["data"]["query"], "prompt");

    ASSERT_NO_FATAL_FAILURE(askAndAnswer(**app, *window, "desk", "alt+a", "permission-strip"));
    auto allowed = service().waitForReport("desk");
    ASSERT_OK(allowed) << diagnostics(**app);
    EXPECT_EQ((*allowed)["data"]["result"], "granted");
    EXPECT_EQ((*allowed)["data"]["permission"], "granted");
    EXPECT_EQ((*allowed)["data"]["query"], "granted");

    // Another origin is asked on its own, whatever the first one was told.
    ASSERT_NO_FATAL_FAILURE(askAndAnswer(**app, *window, "other", "alt+b", ""));
    auto blocked = service().waitForReport("other");
    ASSERT_OK(blocked) << diagnostics(**app);
    EXPECT_EQ((*blocked)["data"]["result"], "denied");
    EXPECT_EQ((*blocked)["data"]["permission"], "denied");
    EXPECT_EQ((*blocked)["data"]["query"], "denied");
    auto status = closeAndWait(**app, *window);
    ASSERT_OK(status);
    EXPECT_TRUE(status->exitedWith(0)) << status->describe();
  }
  EXPECT_EQ(fileMode(answersFile()), 0600);
  const std::string kept = readFile(answersFile());
  EXPECT_NE(kept.find(service().url("")), std::string::npos) << kept;
  EXPECT_NE(kept.find(service().otherOriginUrl("")), std::string::npos) << kept;

  // A write cut short leaves its temporary file beside the answers, which stay whole.
  { std::ofstream(answersFile().string() + ".K3F9QZ") << R"({"version": 1, "answers": [{"ori)"; }

  ASSERT_OK(
      service().steerLoginTo("/ask?name=desk-again&next=" +
                             encodeQueryValue(service().otherOriginUrl("/ask?name=other-again"))));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  auto desk = service().waitForReport("desk-again-ready");
  ASSERT_OK(desk) << diagnostics(**app);
  EXPECT_EQ((*desk)["data"]["permission"], "granted");
  EXPECT_EQ((*desk)["data"]["query"], "granted");
  // Asking again is answered at once, with no strip.
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  ASSERT_OK(clickAt(display(), {client->x + client->width / 2, client->y + client->height / 2}));
  auto again = service().waitForReport("desk-again");
  ASSERT_OK(again) << diagnostics(**app);
  EXPECT_EQ((*again)["data"]["result"], "granted");
  // A blocked origin learns of its answer only when it asks, as the engine keeps a refusal
  // from being read by a page that never asked; it is then refused with no strip.
  auto blocked = service().waitForReport("other-again-ready");
  ASSERT_OK(blocked) << diagnostics(**app);
  EXPECT_NE((*blocked)["data"]["permission"], "granted");
  ASSERT_OK(clickAt(display(), {client->x + client->width / 2, client->y + client->height / 2}));
  auto refused = service().waitForReport("other-again");
  ASSERT_OK(refused) << diagnostics(**app);
  EXPECT_EQ((*refused)["data"]["result"], "denied");
  EXPECT_EQ((*refused)["data"]["permission"], "denied");
  EXPECT_EQ((*refused)["data"]["query"], "denied");
  EXPECT_EQ((*refused)["data"]["height"], (*blocked)["data"]["height"]) << "a strip was shown";
  EXPECT_OK(closeAndWait(**app, *window));
}

// A private session bus with a recording notification service on it, for one test.
TEST_F(PermissionsTest, AnAllowedPagesNotificationReachesTheDesktopAndItsClickThePage) {
  NotificationBus bus;
  ASSERT_OK(bus.start(home().root()));
  ASSERT_OK(service().steerLoginTo(
      "/ask?name=note&notify=" + encodeQueryValue("Fixture <b>confirmed</b>") +
      "&body=" + encodeQueryValue("MV Aino & co, laycan 12-14")));
  AppLaunch options;
  options.extraEnvironment = {"DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
  auto app = launch(options);
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(**app, *window, "note", "alt+a", ""));
  auto notify = bus.waitForNotify(1);
  ASSERT_OK(notify) << diagnostics(**app);
  EXPECT_EQ((*notify)["appName"], kAppTitle);
  EXPECT_EQ((*notify)["appIcon"], kApplicationId);
  EXPECT_EQ((*notify)["desktopEntry"], kApplicationId);
  EXPECT_EQ((*notify)["summary"], "Fixture <b>confirmed</b>");
  EXPECT_EQ((*notify)["body"], "MV Aino &amp; co, laycan 12-14");
  EXPECT_EQ((*notify)["actions"][0], "default");
  ASSERT_TRUE((*notify)["image"].is_object()) << "the product's icon goes along";
  EXPECT_GT((*notify)["image"]["width"].get<int>(), 0);
  ASSERT_OK(service().waitForReport("note-shown")) << diagnostics(**app);

  // Clicking it brings the window forward from wherever it was and tells the page.
  ASSERT_OK(runTool("xdotool", {"windowminimize", std::to_string(*window)},
                    inheritedEnvironment({"DISPLAY=" + display()}), kDefaultWait));
  auto hidden = [&] {
    auto states = x().windowStates(*window);
    return std::find(states.begin(), states.end(), "_NET_WM_STATE_HIDDEN") != states.end();
  };
  ASSERT_TRUE(x().waitUntil(hidden)) << "the window did not go";
  ASSERT_OK(bus.click((*notify)["id"].get<std::uint32_t>()));
  ASSERT_OK(service().waitForReport("note-clicked")) << diagnostics(**app);
  EXPECT_TRUE(x().waitUntil([&] { return !hidden() && x().activeWindow() == *window; }))
      << "the window was not brought forward";
  EXPECT_OK(closeAndWait(**app, *window));
}

TEST_F(PermissionsTest, AnAddressNoViewShowsGoesToTheDesktopOnceAllowedAndThePageStays) {
  const auto opened = home().root() / "opened.txt";
  registerDesktopProgram(home(), "stand-in-mail", {"x-scheme-handler/mailto"}, opened);
  // A file the page names for the mail goes nowhere.
  const std::string mail = "mailto:chartering@example.org?subject=MV%20Aino";
  ASSERT_OK(service().steerLoginTo(
      "/links?name=mail&to=" + encodeQueryValue(mail + "&attach=%2Fetc%2Fpasswd") +
      "&also=" + encodeQueryValue("x-marovel-nothing:42")));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  auto ready = service().waitForReport("mail-ready");
  ASSERT_OK(ready) << diagnostics(**app);
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  const Point firstLink{client->x + client->width / 2, client->y + client->height / 4};
  const Point secondLink{client->x + client->width / 2, client->y + client->height * 3 / 4};

  // The first time, the strip asks; nothing opens before the answer.
  ASSERT_OK(clickAt(display(), firstLink));
  auto asked = service().waitForNthReport("mail-resized", 1);
  ASSERT_OK(asked) << "no question\n" << diagnostics(**app);
  const int strip = (*ready)["data"]["height"].get<int>() - (*asked)["data"]["height"].get<int>();
  EXPECT_OK(screenshotOnce(*window, "open-question", linksPageBelow(strip)));
  EXPECT_FALSE(std::filesystem::exists(opened));
  ASSERT_OK(pressKeys(display(), "alt+o"));
  ASSERT_TRUE(x().waitUntil([&] { return linesOf(opened).size() == 1; }))
      << "the desktop's program was not started\n"
      << diagnostics(**app);
  EXPECT_EQ(linesOf(opened)[0], mail);
  ASSERT_OK(service().waitForNthReport("mail-restored", 1)) << diagnostics(**app);
  const auto answers = nlohmann::json::parse(readFile(answersFile()));
  ASSERT_EQ(answers["answers"].size(), 1u) << answers.dump();
  EXPECT_EQ(answers["answers"][0]["opens"], "mailto");
  EXPECT_EQ(answers["answers"][0]["answer"], "allow");
  EXPECT_EQ(fileMode(answersFile()), 0600);

  // Once allowed, the address goes without a question; the page was never replaced.
  ASSERT_OK(clickAt(display(), firstLink));
  ASSERT_TRUE(x().waitUntil([&] { return linesOf(opened).size() == 2; }))
      << "the remembered answer did not open it\n"
      << diagnostics(**app);

  // An address nothing on the desktop opens gets a line in the strip, not a page.
  ASSERT_OK(clickAt(display(), secondLink));
  ASSERT_OK(service().waitForNthReport("mail-resized", 2)) << "no line\n" << diagnostics(**app);
  EXPECT_OK(screenshotOnce(*window, "nothing-opens", linksPageBelow(strip)));
  // Its close button sits at the strip's right end.
  ASSERT_OK(clickAt(display(), {client->x + client->width - 24, client->y + strip / 2}));
  ASSERT_OK(service().waitForNthReport("mail-restored", 2)) << diagnostics(**app);
  auto requests = service().requests();
  ASSERT_OK(requests);
  EXPECT_EQ(std::count_if(requests->begin(), requests->end(),
                          [](const nlohmann::json& request) {
                            return request["target"].get<std::string>().starts_with("/links");
                          }),
            1)
      << "the page was loaded again";
  EXPECT_OK(closeAndWait(**app, *window));
}

TEST_F(PermissionsTest, ASiteCanBeAskedAgainOnceItsAnswerIsResetInItsPermissionsDialog) {
  ASSERT_OK(service().steerLoginTo("/ask?name=desk"));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(**app, *window, "desk", "alt+b", ""));
  auto blocked = service().waitForReport("desk");
  ASSERT_OK(blocked) << diagnostics(**app);
  ASSERT_EQ((*blocked)["data"]["permission"], "denied");

  // The page's menu ends with the shell's entry; the dialog lists the answer.
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  const Point inPage{client->x + 100, client->y + client->height / 2};
  const Rect beside{inPage.x + 10, inPage.y + 5, 40, 10};
  auto before = x().capture(beside);
  ASSERT_OK(before);
  ASSERT_OK(clickAt(display(), inPage, 3));
  ASSERT_TRUE(x().waitUntil([&] {
    auto now = x().capture(beside);
    return now && *now != *before;
  })) << "no menu";
  ASSERT_OK(pressKeys(display(), "Up"));
  ASSERT_OK(pressKeys(display(), "Return"));
  auto dialog = windowTitled(**app, "Site permissions");
  ASSERT_OK(dialog) << diagnostics(**app);
  auto listed = screenshotOnce(*dialog, "site-permissions", headingDrawn);
  ASSERT_OK(listed);

  ASSERT_OK(pressKeys(display(), "alt+r"));
  ASSERT_TRUE(x().waitUntil([&] {
    return nlohmann::json::parse(readFile(answersFile()), nullptr, false)["answers"] ==
           nlohmann::json::array();
  })) << readFile(answersFile());
  EXPECT_EQ(fileMode(answersFile()), 0600);
  EXPECT_OK(screenshotOnce(*dialog, "site-permissions-reset", [&](const ArgbImage& now) {
    return headingDrawn(now) && now != *listed;
  }));
  ASSERT_OK(pressKeys(display(), "Escape"));
  EXPECT_TRUE(x().waitUntil([&] { return !x().exists(*dialog) || x().activeWindow() == *window; }))
      << "the dialog stayed";

  // The page's own question says so at once; its process learns the rest at the next start.
  ASSERT_OK(pressKeys(display(), "F5"));
  auto reloaded = service().waitForNthReport("desk-ready", 2);
  ASSERT_OK(reloaded) << diagnostics(**app);
  EXPECT_EQ((*reloaded)["data"]["query"], "prompt");
  ASSERT_OK(closeAndWait(**app, *window));

  ASSERT_OK(service().steerLoginTo("/ask?name=restarted"));
  auto again = launch();
  ASSERT_OK(again);
  auto second = mainWindow(**again);
  ASSERT_OK(second);
  auto asked = service().waitForReport("restarted-ready");
  ASSERT_OK(asked) << diagnostics(**again);
  EXPECT_EQ((*asked)["data"]["permission"], "default");
  EXPECT_EQ((*asked)["data"]["query"], "prompt");
  ASSERT_NO_FATAL_FAILURE(askAndAnswer(**again, *second, "restarted", "alt+a", ""));
  auto allowed = service().waitForReport("restarted");
  ASSERT_OK(allowed) << diagnostics(**again);
  EXPECT_EQ((*allowed)["data"]["permission"], "granted");
  EXPECT_OK(closeAndWait(**again, *second));
}

}  // namespace
}  // namespace marovel::e2e
