#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/app_test.h"
#include "tests/support/desktop_stand_ins.h"
#include "tests/support/loopback_http.h"

namespace marovel::e2e {
namespace {

using ::testing::HasSubstr;

std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Permission bits of `folder`, or -1 when it does not exist.
int modeOf(const std::filesystem::path& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return -1;
  return static_cast<int>(status.st_mode & 07777);
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

using BrowserViewTest = AppTest;

// The test home runs under LANG=C.UTF-8, which names no language.
TEST_F(BrowserViewTest, FirstRequestIsGetLoginAndEveryRequestCarriesTheShellUserAgentAndLanguage) {
  ASSERT_OK(service().steerLoginTo("/check?name=user-agent"));
  auto app = launch();
  ASSERT_OK(app);
  ASSERT_OK(mainWindow(**app));
  auto report = service().waitForReport("user-agent");
  ASSERT_OK(report) << diagnostics(**app);
  EXPECT_EQ((*report)["data"]["userAgent"], kUserAgent);

  auto requests = service().requests();
  ASSERT_OK(requests);
  ASSERT_FALSE(requests->empty());
  EXPECT_EQ((*requests)[0]["method"], "GET");
  EXPECT_EQ((*requests)[0]["target"], "/login");
  for (const auto& request : *requests) {
    SCOPED_TRACE(request.dump());
    EXPECT_EQ(request["userAgent"], kUserAgent);
    EXPECT_EQ(request["acceptLanguage"], "en-US");
  }
}

TEST_F(BrowserViewTest, CookieAndLocalStorageSurviveARestart) {
  const std::string kNote = "kept between runs";
  ASSERT_OK(service().steerLoginTo(
      "/login?autologin=1&next=" +
      encodeQueryValue("/storage?name=stored&key=desk-note&value=" + encodeQueryValue(kNote))));
  {
    auto app = launch();
    ASSERT_OK(app);
    auto window = mainWindow(**app);
    ASSERT_OK(window);
    auto stored = service().waitForReport("stored");
    ASSERT_OK(stored) << diagnostics(**app);
    ASSERT_THAT((*stored)["data"]["cookie"].get<std::string>(), HasSubstr("session=desk-1"));
    ASSERT_EQ((*stored)["data"]["localStorage"]["desk-note"], kNote);
    auto status = closeAndWait(**app, *window);
    ASSERT_OK(status);
    ASSERT_TRUE(status->exitedWith(0)) << status->describe();
  }

  ASSERT_OK(service().steerLoginTo("/check?name=after-restart"));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  auto check = service().waitForReport("after-restart");
  ASSERT_OK(check) << diagnostics(**app);
  EXPECT_THAT((*check)["data"]["cookie"].get<std::string>(), HasSubstr("session=desk-1"));
  EXPECT_EQ((*check)["data"]["localStorage"]["desk-note"], kNote);

  // The second run's very first request already carries the cookie.
  auto requests = service().requests();
  ASSERT_OK(requests);
  auto secondStart = std::find_if(requests->rbegin(), requests->rend(), [](const auto& request) {
    return request["method"] == "GET" && request["target"] == "/login";
  });
  ASSERT_NE(secondStart, requests->rend());
  EXPECT_THAT((*secondStart)["cookie"].get<std::string>(), HasSubstr("session=desk-1"));
  EXPECT_OK(closeAndWait(**app, *window));
}

TEST_F(BrowserViewTest, KeepsItsProfileInAPrivateFolderUnderTheUserDataFolder) {
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_OK(service().waitForReport("login")) << diagnostics(**app);
  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe();

  EXPECT_EQ(modeOf(home().profileDir()), 0700);
  // The browser data lives in the profile folder and nowhere else under the data folder.
  EXPECT_EQ(entriesOf(home().dataHome()), std::vector<std::string>{std::string(kApplicationId)});
  EXPECT_FALSE(entriesOf(home().profileDir()).empty());
}

TEST_F(BrowserViewTest, MissingRuntimeShowsTheErrorDialogThenFailsToSetUp) {
  auto emptyHelperFolder = home().root() / "no-webkit-helpers";
  std::filesystem::create_directory(emptyHelperFolder);
  AppLaunch options;
  options.extraEnvironment = {"MAROVEL_TEST_WEBKIT_HELPER_DIR=" + emptyHelperFolder.string()};
  auto app = launch(options);
  ASSERT_OK(app);
  auto dialog = windowTitled(**app, "Error");
  ASSERT_OK(dialog);
  // The main window is shown before the runtime is looked for.
  EXPECT_OK(windowTitled(**app, kAppTitle));
  // The profile folder is made before the runtime check.
  EXPECT_EQ(modeOf(home().profileDir()), 0700);

  ASSERT_OK(x().activate(*dialog));
  ASSERT_OK(pressKeys(display(), "Return"));
  auto status = (*app)->waitForExit(kDefaultWait);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWithFailure()) << status->describe();
  EXPECT_THAT((*app)->standardError(),
              HasSubstr("Failed to setup app: Could not find the webview runtime, make sure it "
                        "is installed"));
  auto requests = service().requests();
  ASSERT_OK(requests);
  EXPECT_TRUE(requests->empty()) << "no page may load without the runtime: " << requests->dump();
}

class DownloadTest : public AppTest {
 protected:
  // Starts the program on the stand-in's `linkPage`, which reports under its own name and then
  // follows a link to `source`, and waits until the download folder holds `source`'s body under
  // `savedName`.
  void downloadThrough(const std::string& linkPage, const std::string& source,
                       const std::string& savedName, std::unique_ptr<ChildProcess>& app) {
    auto expected = service().fetch(HttpRequest::get(source));
    ASSERT_OK(expected);
    ASSERT_OK(service().steerLoginTo("/" + linkPage));
    auto launched = launch();
    ASSERT_OK(launched);
    app = std::move(launched).value();
    ASSERT_OK(service().waitForReport(linkPage)) << diagnostics(*app);

    const auto saved = home().downloadDir() / savedName;
    EXPECT_TRUE(x().waitUntil([&] { return readFile(saved) == expected->body; }))
        << saved << " never held " << source << "; the download folder holds "
        << ::testing::PrintToString(entriesOf(home().downloadDir())) << "\n"
        << diagnostics(*app);
  }
};

TEST_F(DownloadTest, DownloadIsSavedToTheDownloadFolderWithoutAnyDialog) {
  std::unique_ptr<ChildProcess> app;
  ASSERT_NO_FATAL_FAILURE(
      downloadThrough("download-link", "/download/report.txt", "report.txt", app));
  auto window = mainWindow(*app);
  ASSERT_OK(window);
  EXPECT_EQ(x().toplevelsOf(app->pid()), std::vector<WindowId>{*window});
}

TEST_F(DownloadTest, ATakenNameGetsANumberedVariantAndTheOldFileStays) {
  std::filesystem::create_directories(home().downloadDir());
  const auto earlier = home().downloadDir() / "report.txt";
  { std::ofstream(earlier) << "an earlier report\n"; }
  std::unique_ptr<ChildProcess> app;
  ASSERT_NO_FATAL_FAILURE(
      downloadThrough("download-link", "/download/report.txt", "report (1).txt", app));
  EXPECT_EQ(readFile(earlier), "an earlier report\n");
}

TEST_F(DownloadTest, AResponseTheViewCannotShowIsSavedToo) {
  std::unique_ptr<ChildProcess> app;
  ASSERT_NO_FATAL_FAILURE(
      downloadThrough("export-link", "/export/fixtures.xls", "fixtures.xls", app));
}

// The engine stops the page's loads while a navigation is under way, and an export that takes
// the service a while to prepare only becomes a download once it answers. The first export from
// an address is such a navigation; every later one starts as a download and leaves the page's
// polls alone. Repeated, so that a poll lost now and then shows too.
TEST_F(DownloadTest, AnExportFromAnAddressThatWasSavedBeforeLeavesThePagesPollsAlone) {
  constexpr int kExports = 4;
  ASSERT_OK(service().steerLoginTo("/poll-export?name=polls&path=/slow-export/fixtures.pdf&times=" +
                                   std::to_string(kExports)));
  auto app = launch();
  ASSERT_OK(app);
  auto polls = service().waitForReport("polls", std::chrono::seconds(30));
  ASSERT_OK(polls) << diagnostics(**app);
  const nlohmann::json& exports = polls->at("data").at("exports");
  ASSERT_EQ(exports.size(), static_cast<std::size_t>(kExports));
  for (int i = 1; i < kExports; ++i) {
    SCOPED_TRACE("export " + std::to_string(i + 1));
    EXPECT_GT(exports[i].at("polls").get<int>(), 10) << exports.dump();
    EXPECT_EQ(exports[i].at("failed").get<int>(), 0) << exports.dump();
  }
  // Each export saved whole under its own name, and asked of the service once.
  for (const char* name :
       {"fixtures.pdf", "fixtures (1).pdf", "fixtures (2).pdf", "fixtures (3).pdf"}) {
    EXPECT_TRUE(x().waitUntil([&] {
      return readFile(home().downloadDir() / name) == "%PDF-1.4\nfixture list\n";
    })) << name
        << "; the download folder holds "
        << ::testing::PrintToString(entriesOf(home().downloadDir()));
  }
  auto requests = service().requests();
  ASSERT_OK(requests);
  int asked = 0;
  for (const auto& request : *requests) {
    if (request.at("target").get<std::string>().starts_with("/slow-export/")) ++asked;
  }
  EXPECT_EQ(asked, kExports) << requests->dump();
}

// An address that gave a file once and a page the next time: the page is shown, as the link
// would have shown it, and nothing is saved for it.
TEST_F(DownloadTest, AnAddressThatNoLongerGivesAFileShowsItsPage) {
  ASSERT_OK(service().steerLoginTo("/poll-export?name=flip&path=/flip-export/charter.pdf&times=2"));
  auto app = launch();
  ASSERT_OK(app);
  ASSERT_OK(service().waitForReport("flipped", std::chrono::seconds(30))) << diagnostics(**app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  // The page's heading is the only dark ink it has; the old page had none.
  const auto showsHeading = [&] {
    auto shot = screenshot(*window, "flipped-page");
    return shot && std::count_if(shot->pixels.begin(), shot->pixels.end(),
                                 [](std::uint32_t p) { return (p & 0xFFFFFF) == 0; }) > 500;
  };
  EXPECT_TRUE(x().waitUntil(showsHeading)) << "the page never showed";
  EXPECT_EQ(entriesOf(home().downloadDir()), std::vector<std::string>{"charter.pdf"});
}

// The program on a links page (/links) whose two halves lead to `first` and `second`, with the
// desktop's notifications going to `bus`.
class DownloadNoticeTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_OK(bus_.start(home().root()));
  }

  void start(const std::string& first, const std::string& second) {
    ASSERT_OK(service().steerLoginTo("/links?name=files&to=" + encodeQueryValue(first) +
                                     "&also=" + encodeQueryValue(second)));
    AppLaunch options;
    options.extraEnvironment = {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address()};
    auto launched = launch(options);
    ASSERT_OK(launched);
    app_ = std::move(launched).value();
    auto shown = mainWindow(*app_);
    ASSERT_OK(shown);
    window_ = *shown;
    ASSERT_OK(service().waitForReport("files-ready")) << diagnostics(*app_);
    ASSERT_OK(x().activate(window_));
  }

  void click(bool firstHalf) {
    auto client = x().clientGeometry(window_);
    ASSERT_TRUE(client);
    const int y = client->y + (firstHalf ? client->height / 4 : client->height * 3 / 4);
    ASSERT_OK(clickAt(display(), {client->x + client->width / 2, y}));
  }

  NotificationBus bus_;
  std::unique_ptr<ChildProcess> app_;
  WindowId window_ = 0;
};

TEST_F(DownloadNoticeTest, ASavedAndAFailedDownloadAreToldOnTheDesktop) {
  const auto opened = home().root() / "opened.txt";
  registerDesktopProgram(home(), "stand-in-files", {"text/plain", "inode/directory"}, opened);
  ASSERT_NO_FATAL_FAILURE(start("/download/report.txt", "/broken-file/charter-party.pdf"));

  ASSERT_NO_FATAL_FAILURE(click(true));
  auto saved = bus_.waitForNotify(1);
  ASSERT_OK(saved) << diagnostics(*app_);
  EXPECT_EQ((*saved)["summary"], "Saved report.txt in Fetched reports");
  EXPECT_EQ((*saved)["actions"],
            nlohmann::json({"open", "Open", "show-in-folder", "Show in folder"}));
  EXPECT_EQ((*saved)["appName"], kAppTitle);
  // Its actions reach the desktop's programs for the file and for its folder.
  const auto id = (*saved)["id"].get<std::uint32_t>();
  ASSERT_OK(bus_.click(id, "open"));
  ASSERT_TRUE(x().waitUntil([&] { return linesOf(opened).size() == 1; })) << diagnostics(*app_);
  EXPECT_EQ(linesOf(opened)[0], (home().downloadDir() / "report.txt").string());
  ASSERT_OK(bus_.click(id, "show-in-folder"));
  ASSERT_TRUE(x().waitUntil([&] { return linesOf(opened).size() == 2; })) << diagnostics(*app_);
  EXPECT_EQ(linesOf(opened)[1], home().downloadDir().string());

  ASSERT_NO_FATAL_FAILURE(click(false));
  auto failed = bus_.waitForNotify(2);
  ASSERT_OK(failed) << diagnostics(*app_);
  EXPECT_EQ((*failed)["summary"], "charter-party.pdf was not saved");
  EXPECT_NE((*failed)["body"], "") << "no reason given";
  EXPECT_EQ(entriesOf(home().downloadDir()), std::vector<std::string>{"report.txt"});
  EXPECT_OK(closeAndWait(*app_, window_));
}

TEST_F(DownloadNoticeTest, ARunningDownloadShowsItsProgressAndTheWindowAsksBeforeItCloses) {
  ASSERT_NO_FATAL_FAILURE(start("/slow-file/charter-party.pdf?seconds=40", "/ping"));
  ASSERT_NO_FATAL_FAILURE(click(true));
  // The strip comes once the download has run a moment, below the page that stays.
  auto ready = service().waitForReport("files-ready");
  ASSERT_OK(ready);
  auto shorter = service().waitForReport("files-resized");
  ASSERT_OK(shorter) << "no strip\n" << diagnostics(*app_);
  const int strip = (*ready)["data"]["height"].get<int>() - (*shorter)["data"]["height"].get<int>();
  EXPECT_OK(screenshotOnce(window_, "download-strip", [strip](const ArgbImage& image) {
    auto at = [&image](int x, int y) {
      return image.pixels[static_cast<std::size_t>(y * image.width + x)];
    };
    // The page's white top and blue bottom half end where the strip begins.
    return image.height > strip + 20 && at(image.width - 10, 5) == 0xFFFFFFFF &&
           at(image.width - 10, image.height - strip - 10) == 0xFFEEEEFF &&
           at(image.width - 10, image.height - strip + 5) != 0xFFEEEEFF;
  }));

  // A close asks first; keeping the window keeps the download.
  ASSERT_OK(x().sendDeleteWindow(window_));
  auto question = windowTitled(*app_, "A download is still running");
  ASSERT_OK(question) << diagnostics(*app_);
  EXPECT_OK(screenshotOnce(*question, "close-question", [](const ArgbImage& image) {
    // Its dark text drawn; the page under it has none.
    return darkPixelsIn(image, Rect{0, 0, image.width, image.height}) > 200;
  }));
  ASSERT_OK(pressKeys(display(), "alt+k"));
  ASSERT_TRUE(x().waitUntil([&] { return !x().exists(*question); }));
  EXPECT_TRUE(x().exists(window_));

  ASSERT_OK(x().sendDeleteWindow(window_));
  auto again = windowTitled(*app_, "A download is still running");
  ASSERT_OK(again) << diagnostics(*app_);
  ASSERT_OK(pressKeys(display(), "alt+c"));
  auto status = app_->waitForExit(kDefaultWait);
  ASSERT_OK(status) << diagnostics(*app_);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe();
  // A download the user stopped is neither kept nor reported.
  EXPECT_EQ(entriesOf(home().downloadDir()), std::vector<std::string>{});
  ASSERT_OK(bus_.sync());
  EXPECT_TRUE(bus_.notifies().empty());
}

TEST_F(BrowserViewTest, WindowOpenYieldsNoWindow) {
  ASSERT_OK(service().steerLoginTo("/open-window"));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_OK(service().waitForReport("open-window-ready")) << diagnostics(**app);

  // A real click, so the page's window.open runs with a user gesture and is not simply blocked.
  ASSERT_OK(x().activate(*window));
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  ASSERT_OK(clickAt(display(), {client->x + client->width / 2, client->y + client->height / 2}));
  auto opened = service().waitForReport("open-window");
  ASSERT_OK(opened) << diagnostics(**app);
  EXPECT_EQ((*opened)["data"]["openReturnedNull"], true);

  EXPECT_EQ(x().toplevelsOf((*app)->pid()), std::vector<WindowId>{*window});
  auto requests = service().requests();
  ASSERT_OK(requests);
  for (const auto& request : *requests) {
    EXPECT_EQ(request["target"].get<std::string>().find("opened-by"), std::string::npos)
        << "a new window loaded " << request["target"];
  }
}

TEST_F(BrowserViewTest, WindowCloseFromThePageKeepsTheWindowAndOffersToOpenTheServiceAgain) {
  ASSERT_OK(service().steerLoginTo("/close-self"));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_OK(service().waitForReport("closing")) << diagnostics(**app);
  // The page is gone once the request it held open is dropped.
  ASSERT_OK(service().waitForReport("gone-close-self")) << diagnostics(**app);

  EXPECT_TRUE((*app)->running()) << diagnostics(**app);
  ASSERT_TRUE(x().exists(*window));
  EXPECT_EQ(x().title(*window), kAppTitle);
  // Not a blank window: the shell's own screen says what happened and offers the way back.
  auto shot = waitForScreenButton(*window, kLightScreenButton, "page-closed");
  ASSERT_OK(shot) << diagnostics(**app);
  // The button opens the service again, in a view the old page never saw.
  ASSERT_OK(x().activate(*window));
  ASSERT_OK(clickAt(display(), shot->button));
  ASSERT_OK(service().waitForReport("login")) << diagnostics(**app);
  // The window still answers: it takes a new size.
  constexpr Size kResized{1300, 800};
  ASSERT_OK(x().requestResize(*window, kResized));
  EXPECT_TRUE(x().waitUntil([&] {
    auto client = x().clientGeometry(*window);
    return client && Size{client->width, client->height} == kResized;
  }));
  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe();
}

TEST_F(BrowserViewTest, PageTitleDoesNotBecomeTheWindowTitle) {
  ASSERT_OK(service().steerLoginTo("/title?to=" + encodeQueryValue("Voyage estimates")));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  auto retitled = service().waitForReport("title");
  ASSERT_OK(retitled) << diagnostics(**app);
  ASSERT_EQ((*retitled)["data"]["title"], "Voyage estimates");

  EXPECT_EQ(x().title(*window), kAppTitle);
}

TEST_F(BrowserViewTest, NavigatesToAnotherOrigin) {
  ASSERT_OK(service().steerLoginTo(
      "/go?to=" + encodeQueryValue(service().otherOriginUrl("/check?name=other-origin"))));
  auto app = launch();
  ASSERT_OK(app);
  ASSERT_OK(mainWindow(**app));
  auto report = service().waitForReport("other-origin");
  ASSERT_OK(report) << diagnostics(**app);
  std::string other = "localhost:" + std::to_string(service().port());
  EXPECT_EQ((*report)["data"]["origin"], "http://" + other);
  EXPECT_EQ((*report)["host"], other);
}

}  // namespace
}  // namespace marovel::e2e
