// Events between the real program and a page of the stand-in service, which the test copy's
// grant table lets use the event commands: the window's own changes and file drags as the
// desktop really makes them, the close hold-back, and the shipped program's refusal of every
// event command whatever grant file it is handed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/app_test.h"
#include "tests/support/loopback_http.h"
#include "tests/support/probe_window_process.h"
#include "tests/support/x_settings.h"

namespace marovel::e2e {
namespace {

using nlohmann::json;

const json kAsMain = {{"kind", "Window"}, {"label", "main"}};
const json kAnyTarget = {{"kind", "Any"}};

struct Listener {
  std::string event;
  json target;
};

// The stand-in page that subscribes `listeners` and reports as `name` what it receives.
std::string listenPage(std::string_view name, const std::vector<Listener>& listeners,
                       const json& then = json::object()) {
  json list = json::array();
  for (const auto& listener : listeners) {
    list.push_back({{"event", listener.event}, {"target", listener.target}});
  }
  return "/listen?name=" + encodeQueryValue(name) + "&listeners=" + encodeQueryValue(list.dump()) +
         "&then=" + encodeQueryValue(then.dump());
}

// Every command a grant here covers: the four of the event module, and closing and destroying
// a window; for the service's own pages and for pages of the stand-in's other origin alike.
json grantsForEveryPage() {
  const json entries = json::array(
      {{{"windows", {"main"}}}, {{"remote", "http://localhost:*"}, {"windows", {"main"}}}});
  json allow = json::object();
  for (const char* command :
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
        "plugin:window|close", "plugin:window|destroy"}) {
    allow[command] = entries;
  }
  return {{"allow", allow}};
}

// A file: URI for `path`, every byte but unreserved ones and "/" percent-encoded.
std::string fileUri(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0x0F];
    }
  }
  return uri;
}

class EventsTest : public AppTest {
 protected:
  // The program given grantsForEveryPage() through the test copy's grant file (the test copy
  // unless `options` names another program), with its login steered to `page`.
  Result<std::unique_ptr<ChildProcess>> launchGranted(const std::string& page,
                                                      AppLaunch options = {}) {
    const auto file = home().root() / "grants.json";
    std::ofstream(file) << grantsForEveryPage().dump();
    if (auto steered = service().steerLoginTo(page); !steered) return steered.error();
    options.extraEnvironment.push_back("MAROVEL_TEST_GRANT_TABLE=" + file.string());
    return launch(options);
  }

  // Waits for the page `name` to have subscribed, and checks that every subscription was
  // granted. Returns the event ids, in listener order.
  std::vector<std::uint32_t> waitUntilListening(const std::string& name, ChildProcess& app) {
    auto ready = service().waitForReport(name + "-ready");
    EXPECT_OK(ready) << diagnostics(app);
    std::vector<std::uint32_t> ids;
    if (!ready) return ids;
    for (const auto& outcome : (*ready)["data"]["outcomes"]) {
      EXPECT_EQ(outcome["outcome"], "ok") << outcome.dump();
      ids.push_back(outcome["value"].is_number() ? outcome["value"].get<std::uint32_t>() : 0);
    }
    return ids;
  }

  // The next delivery of `event` to the page `name` whose envelope `accept` takes, looking at
  // the deliveries in the order the page got them, after the one an earlier wait took.
  Result<json> waitForDelivery(const std::string& name, const std::string& event,
                               const std::function<bool(const json& envelope)>& accept) {
    Deadline deadline(kDefaultWait);
    std::vector<std::string> seen;
    int& taken = takenDeliveries_[name + ":" + event];
    for (int k = taken + 1;; ++k) {
      auto report = service().waitForReport(name + ":" + event + ":" + std::to_string(k),
                                            deadline.remaining());
      if (!report) {
        return Error{"no delivery of " + event + " was the one awaited; the page got " +
                     ::testing::PrintToString(seen)};
      }
      const json& envelope = (*report)["data"]["envelope"];
      if (accept(envelope)) {
        taken = k;
        return *report;
      }
      seen.push_back(envelope.dump());
    }
  }

  Result<json> waitForPayload(const std::string& name, const std::string& event,
                              const json& payload) {
    return waitForDelivery(name, event,
                           [&](const json& envelope) { return envelope["payload"] == payload; });
  }

  std::map<std::string, int> takenDeliveries_;

  Result<void> xdotool(std::vector<std::string> args) {
    auto ran = runTool("xdotool", std::move(args), inheritedEnvironment({"DISPLAY=" + display()}),
                       kDefaultWait);
    if (!ran) return ran.error();
    return success();
  }
};

TEST_F(EventsTest, APageHearsItsWindowResizedMovedBlurredAndFocused) {
  auto app = launchGranted(listenPage("window", {{"shell://resize", kAsMain},
                                                 {"shell://move", kAsMain},
                                                 {"shell://blur", kAsMain},
                                                 {"shell://focus", kAnyTarget}}));
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  const auto ids = waitUntilListening("window", **app);
  ASSERT_EQ(ids.size(), 4u);

  ASSERT_OK(x().requestResize(*window, {1300, 800}));
  auto resized = waitForPayload("window", "shell://resize", {{"width", 1300}, {"height", 800}});
  ASSERT_OK(resized) << diagnostics(**app);
  EXPECT_EQ((*resized)["data"]["envelope"]["event"], "shell://resize");
  EXPECT_EQ((*resized)["data"]["envelope"]["id"], ids[0]);

  const auto before = x().clientGeometry(*window);
  ASSERT_TRUE(before);
  ASSERT_OK(x().requestMove(*window, {40, 30}));
  std::optional<Rect> after;
  ASSERT_TRUE(x().waitUntil([&] {
    after = x().clientGeometry(*window);
    return after && (after->x != before->x || after->y != before->y);
  })) << "the window manager never moved the window";
  auto moved = waitForPayload("window", "shell://move", {{"x", after->x}, {"y", after->y}});
  ASSERT_OK(moved) << diagnostics(**app);
  EXPECT_EQ((*moved)["data"]["envelope"]["id"], ids[1]);

  // Another program's window takes the focus from the program's window, then gives it back.
  auto other = startProbeWindow(display(), {"--title", "Another program"});
  ASSERT_OK(other);
  auto otherWindow = x().waitForToplevelTitled((*other)->pid(), "Another program");
  ASSERT_OK(otherWindow);
  ASSERT_OK(x().activate(*otherWindow));
  auto blurred = waitForPayload("window", "shell://blur", nullptr);
  ASSERT_OK(blurred) << diagnostics(**app);
  EXPECT_EQ((*blurred)["data"]["envelope"]["id"], ids[2]);
  ASSERT_OK(x().activate(*window));
  auto focused = waitForPayload("window", "shell://focus", nullptr);
  ASSERT_OK(focused) << diagnostics(**app);
  EXPECT_EQ((*focused)["data"]["envelope"]["id"], ids[3]);

  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe();
}

// The desktop announces its theme and scale through an XSETTINGS manager, as GNOME's and
// Xfce's settings daemons do on X11.
TEST_F(EventsTest, APageHearsTheDesktopChangeTheThemeAndTheScale) {
  auto settings = XSettingsManager::start(display());
  ASSERT_OK(settings);
  (*settings)->set("Net/ThemeName", std::string("Adwaita"));
  // The user prefers dark: a high-contrast theme turns the window light, and leaving it dark.
  const auto gtkConfig = home().configHome() / "gtk-3.0";
  std::filesystem::create_directories(gtkConfig);
  std::ofstream(gtkConfig / "settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme=1\n";

  auto app = launchGranted(listenPage(
      "desktop", {{"shell://theme-changed", kAsMain}, {"shell://scale-change", kAsMain}}));
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_EQ(waitUntilListening("desktop", **app).size(), 2u);

  (*settings)->set("Net/ThemeName", std::string("HighContrast"));
  ASSERT_OK(waitForPayload("desktop", "shell://theme-changed", "light")) << diagnostics(**app);
  (*settings)->set("Net/ThemeName", std::string("Adwaita"));
  ASSERT_OK(waitForPayload("desktop", "shell://theme-changed", "dark")) << diagnostics(**app);

  const auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  (*settings)->set("Gdk/WindowScalingFactor", 2);
  auto scaled =
      waitForDelivery("desktop", "shell://scale-change", [](const json&) { return true; });
  ASSERT_OK(scaled) << diagnostics(**app);
  // The window keeps its size in logical pixels, so its inner size in physical pixels doubles.
  EXPECT_EQ((*scaled)["data"]["envelope"]["payload"],
            json({{"scaleFactor", 2.0},
                  {"size", {{"width", 2 * client->width}, {"height", 2 * client->height}}}}));
}

TEST_F(EventsTest, APageHearsFilesDraggedInOverTheViewDroppedAndLeaving) {
  const std::string path = (home().root() / "Charter party #7 – Ävik.pdf").string();
  auto app = launchGranted(
      listenPage("drags", {{"shell://drag-enter", {{"kind", "AnyLabel"}, {"label", "main"}}},
                           {"shell://drag-over", kAsMain},
                           {"shell://drag-drop", {{"kind", "WebviewWindow"}, {"label", "main"}}},
                           {"shell://drag-leave", kAnyTarget}}));
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_EQ(waitUntilListening("drags", **app).size(), 4u);
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);

  auto at = [&](int x, int y) {
    return std::vector<std::string>{"mousemove", std::to_string(client->x + x),
                                    std::to_string(client->y + y)};
  };
  // Each drag comes from a file manager's window of its own, in the top-left corner, clear of
  // the centred program window: a press and a move past the drag threshold start it there.
  std::unique_ptr<ChildProcess> source;
  auto sourceSaid = [&](const char* line) {
    return source->standardOutput().find(std::string(line) + "\n") != std::string::npos;
  };
  auto startDrag = [&]() -> Result<void> {
    auto started = startProbeWindow(
        display(), {"--title", "Files", "--size", "160x160", "--drag-uri", fileUri(path)});
    if (!started) return started.error();
    source = std::move(started).value();
    auto files = x().waitForToplevelTitled(source->pid(), "Files");
    if (!files) return files.error();
    if (auto managed = x().waitUntilManaged(*files); !managed) return managed;
    auto area = x().clientGeometry(*files);
    if (!area) return Error{"the file manager's window has no client area"};
    const Point grab{area->x + 40, area->y + 40};
    for (const auto& step : {std::vector<std::string>{"mousemove", std::to_string(grab.x),
                                                      std::to_string(grab.y), "mousedown", "1"},
                             std::vector<std::string>{"mousemove", std::to_string(grab.x + 30),
                                                      std::to_string(grab.y + 30)}}) {
      if (auto done = xdotool(step); !done) return done;
    }
    if (!x().waitUntil([&] { return sourceSaid("drag-begin"); })) {
      return Error{"the drag never began"};
    }
    return success();
  };
  // Lets go of the button and waits until the source has seen the drag end.
  auto endDrag = [&]() -> Result<void> {
    if (auto released = xdotool({"mouseup", "1"}); !released) return released;
    if (!x().waitUntil([&] { return sourceSaid("drag-end"); })) {
      return Error{"the drag never ended"};
    }
    return success();
  };
  const json enterPayload = {{"paths", {path}}, {"position", {{"x", 300.0}, {"y", 200.0}}}};
  const json overPayload = {{"position", {{"x", 340.0}, {"y", 260.0}}}};

  // Across the view and out again. Each move waits for what it causes: the drag protocol needs
  // answers from both ends between moves.
  ASSERT_OK(startDrag());
  ASSERT_OK(xdotool(at(300, 200)));
  ASSERT_OK(waitForPayload("drags", "shell://drag-enter", enterPayload)) << diagnostics(**app);
  ASSERT_OK(xdotool(at(340, 260)));
  ASSERT_OK(waitForPayload("drags", "shell://drag-over", overPayload)) << diagnostics(**app);
  ASSERT_OK(xdotool({"mousemove", "60", "60"}));  // back over the file manager
  ASSERT_OK(waitForPayload("drags", "shell://drag-leave", nullptr)) << diagnostics(**app);
  ASSERT_OK(endDrag());

  // In, and dropped.
  ASSERT_OK(startDrag());
  ASSERT_OK(xdotool(at(300, 200)));
  ASSERT_OK(waitForPayload("drags", "shell://drag-enter", enterPayload)) << diagnostics(**app);
  ASSERT_OK(xdotool(at(340, 260)));
  ASSERT_OK(waitForPayload("drags", "shell://drag-over", overPayload)) << diagnostics(**app);
  ASSERT_OK(endDrag());
  auto dropped = waitForPayload("drags", "shell://drag-drop",
                                {{"paths", {path}}, {"position", {{"x", 340.0}, {"y", 260.0}}}});
  ASSERT_OK(dropped) << diagnostics(**app);
  EXPECT_TRUE((*app)->running());
}

TEST_F(EventsTest, ACloseHeldBackByAWindowListenerLastsUntilThePageReloads) {
  auto app = launchGranted(listenPage("held", {{"shell://close-requested", kAsMain}},
                                      {{"shell://close-requested", "reload"}}));
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_EQ(waitUntilListening("held", **app).size(), 1u);

  ASSERT_OK(x().sendDeleteWindow(*window));
  // The page hears the close it holds back, then reloads: by then the close has been decided.
  ASSERT_OK(waitForPayload("held", "shell://close-requested", nullptr)) << diagnostics(**app);
  ASSERT_OK(service().waitForReport("held-reloaded")) << diagnostics(**app);
  EXPECT_TRUE((*app)->running()) << diagnostics(**app);
  EXPECT_TRUE(x().exists(*window));

  // The reloaded page listens no more, and its listener went with the old document.
  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << diagnostics(**app);
}

// Every close a page holds back is one it hears of, however the window's other events crowd
// in around it: repeated, so that a delivery lost now and then shows.
TEST_F(EventsTest, EveryCloseAPageHoldsBackReachesItsListener) {
  constexpr int kRounds = 12;
  auto app = launchGranted(listenPage("rounds", {{"shell://resize", kAsMain},
                                                 {"shell://move", kAsMain},
                                                 {"shell://close-requested", kAsMain}}));
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_EQ(waitUntilListening("rounds", **app).size(), 3u);
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_OK(x().requestResize(*window, {1200 + 10 * round, 760 + 5 * round}));
    ASSERT_OK(x().sendDeleteWindow(*window));
    ASSERT_OK(waitForPayload("rounds", "shell://close-requested", nullptr)) << diagnostics(**app);
    ASSERT_TRUE(x().exists(*window));
  }
  EXPECT_TRUE((*app)->running());
}

TEST_F(EventsTest, AListenerForAnyTargetDoesNotHoldTheCloseBack) {
  auto app = launchGranted(listenPage("any", {{"shell://close-requested", kAnyTarget}}));
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_EQ(waitUntilListening("any", **app).size(), 1u);
  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << diagnostics(**app);
}

TEST_F(EventsTest, APageHoldingTheCloseBackClosesTheWindowByCommand) {
  auto app =
      launchGranted(listenPage("closer", {{"shell://close-requested", kAsMain}},
                               {{"shell://close-requested", {{"cmd", "plugin:window|destroy"}}}}));
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_EQ(waitUntilListening("closer", **app).size(), 1u);
  ASSERT_OK(x().sendDeleteWindow(*window));
  ASSERT_OK(waitForPayload("closer", "shell://close-requested", nullptr)) << diagnostics(**app);
  auto status = (*app)->waitForExit(kDefaultWait);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << diagnostics(**app);
}

// What a page may do does not depend on the transport its calls take: the same calls, made by
// the same pages once fetched through the bridge scheme and once posted (a Content-Security-
// Policy keeps the posting page from the scheme), are granted and refused alike.
TEST_F(EventsTest, EachTransportGrantsAndRefusesTheSameCalls) {
  const json calls = json::array({
      {{"cmd", "plugin:event|listen"},
       {"payload", {{"event", "deal"}, {"target", kAnyTarget}, {"handler", 1}}}},
      {{"cmd", "plugin:event|emit"}, {"payload", {{"event", "deal"}}}},
      {{"cmd", "plugin:window|set_title"}, {"payload", {{"title", "x"}}}},
      {{"cmd", "plugin:event|listen"},
       {"payload", {{"event", "deal"}, {"target", kAnyTarget}, {"handler", 2}}}},
  });
  auto invokePage = [&](const std::string& name, const std::string& extra,
                        const std::string& next) {
    return "/invoke?name=" + name + "&calls=" + encodeQueryValue(calls.dump()) + extra +
           (next.empty() ? "" : "&next=" + encodeQueryValue(next));
  };
  const std::string otherPosted =
      service().otherOriginUrl(invokePage("other-posted", "&csp=1", ""));
  const std::string otherFetched =
      service().otherOriginUrl(invokePage("other-fetched", "", otherPosted));
  const std::string loginPosted = invokePage("login-posted", "&csp=1", otherFetched);
  auto app = launchGranted(invokePage("login-fetched", "", loginPosted));
  ASSERT_OK(app);
  // Errors in full, successes by kind: each listen gets an id of its own.
  auto decisions = [&](const std::string& name) -> Result<json> {
    auto report = service().waitForReport(name);
    if (!report) return report.error();
    json out = json::array();
    for (const auto& outcome : (*report)["data"]["outcomes"]) {
      out.push_back(outcome["outcome"] == "ok" ? json("ok") : outcome);
    }
    return out;
  };
  const json expected = json::array(
      {"ok",
       "ok",
       {{"outcome", "err"}, {"value", "Command plugin:window|set_title not allowed by ACL"}},
       "ok"});
  for (const char* name : {"login-fetched", "login-posted", "other-fetched", "other-posted"}) {
    SCOPED_TRACE(name);
    auto decided = decisions(name);
    ASSERT_OK(decided) << diagnostics(**app);
    EXPECT_EQ(*decided, expected);
  }
}

// The shipped program has no test hooks: the grant file the test copy would load changes
// nothing, every event command is refused, and no page can hold a close back.
TEST_F(EventsTest, TheShippedProgramRefusesEveryEventCommandWhateverGrantFileItIsGiven) {
  const json calls = json::array({
      {{"cmd", "plugin:event|listen"},
       {"payload", {{"event", "shell://close-requested"}, {"target", kAsMain}, {"handler", 1}}}},
      {{"cmd", "plugin:event|unlisten"},
       {"payload", {{"event", "shell://close-requested"}, {"eventId", 0}}}},
      {{"cmd", "plugin:event|emit"}, {"payload", {{"event", "deal"}}}},
      {{"cmd", "plugin:event|emit_to"}, {"payload", {{"target", kAnyTarget}, {"event", "deal"}}}},
  });
  auto invokePage = [&](const std::string& name) {
    return "/invoke?name=" + name + "&calls=" + encodeQueryValue(calls.dump());
  };
  AppLaunch shipped;
  shipped.program = MAROVEL_E2E_SHIPPED_PROGRAM;
  auto app = launchGranted(
      invokePage("login-origin") +
          "&next=" + encodeQueryValue(service().otherOriginUrl(invokePage("other-origin"))),
      shipped);
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  for (const char* name : {"login-origin", "other-origin"}) {
    SCOPED_TRACE(name);
    auto report = service().waitForReport(name);
    ASSERT_OK(report) << diagnostics(**app);
    const json& outcomes = (*report)["data"]["outcomes"];
    ASSERT_EQ(outcomes.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const std::string cmd = calls[i]["cmd"];
      EXPECT_EQ(outcomes[i],
                json({{"outcome", "err"}, {"value", "Command " + cmd + " not allowed by ACL"}}));
    }
  }
  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe();
}

}  // namespace
}  // namespace marovel::e2e
