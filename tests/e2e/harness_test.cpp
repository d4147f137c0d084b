// The end-to-end harness checked against things whose behaviour is known: a shell, a plain GTK
// probe window (on X and on Wayland) and the stand-in service reached with a plain HTTP client.
// When these pass and an end-to-end test fails, the fault is in the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/argb_image.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_http.h"
#include "tests/support/probe_window_process.h"
#include "tests/support/result_assertions.h"
#include "tests/support/stand_in_service.h"
#include "tests/support/test_home.h"
#include "tests/support/wayland_session.h"
#include "tests/support/window_closing.h"
#include "tests/support/x_queries.h"
#include "tests/support/x_session.h"

namespace marovel::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Runs the script with /bin/sh -c. The environment is handed over as the child's whole
// environment, so an empty list passes on nothing from the test's own.
Result<std::unique_ptr<ChildProcess>> shell(const std::string& script,
                                            std::vector<std::string> environment) {
  SpawnOptions options;
  options.args = {"-c", script};
  options.environment = std::move(environment);
  return ChildProcess::spawn("/bin/sh", std::move(options));
}

TEST(ChildProcessHarness, CapturesBothStreamsAndTheExitStatus) {
  auto child = shell("echo out; echo err >&2; exit 3", {});
  ASSERT_OK(child);
  // Waiting for the exit before reading the streams means the script has written both lines by
  // then.
  auto status = (*child)->waitForExit(kDefaultWait);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(3)) << status->describe();
  EXPECT_EQ((*child)->standardOutput(), "out\n");
  EXPECT_EQ((*child)->standardError(), "err\n");
}

TEST(ChildProcessHarness, ChildSeesExactlyTheGivenEnvironment) {
  // PATH is given so that the shell can find env. The output is not compared as a whole, because a
  // shell may add variables of its own, such as PWD; HOME missing shows that the test's
  // environment did not leak in.
  auto child = shell("env", {"ONLY=this", "PATH=/usr/bin:/bin"});
  ASSERT_OK(child);
  ASSERT_OK((*child)->waitForExit(kDefaultWait));
  std::string output = (*child)->standardOutput();
  EXPECT_THAT(output, HasSubstr("ONLY=this\n"));
  EXPECT_THAT(output, ::testing::Not(HasSubstr("HOME=")));
}

TEST(ChildProcessHarness, ChildThatOutlivesItsDeadlineIsKilledWithItsHelpers) {
  // The helper stands for a web engine process: same group, still running when the wait ends.
  auto child = shell("sh -c 'echo helper $$; exec tail -f /dev/null' & wait", {});
  ASSERT_OK(child);
  auto line = (*child)->waitForOutputLine("helper ", kDefaultWait);
  ASSERT_OK(line);
  // "helper " is 7 characters long, so "helper 4321" yields 4321. The helper's shell replaces
  // itself with tail through exec, so the number it printed stays valid for tail.
  pid_t helper = std::stoi(line->substr(7));
  // The helper is a grandchild, which waitpid cannot wait for. A pidfd can be polled for its end,
  // and it must be opened while the helper still runs, before the deadline below kills the group.
  int helperExit = static_cast<int>(syscall(SYS_pidfd_open, helper, 0));
  ASSERT_GE(helperExit, 0);
  // Neither process ends by itself, so 200 ms is certain to run out. The wait then reports a
  // failure and has already stopped the child when it returns.
  auto status = (*child)->waitForExit(std::chrono::milliseconds{200});
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE((*child)->running());
  // The group was killed, so the helper ends as well.
  pollfd ended{helperExit, POLLIN, 0};
  // A pidfd becomes readable when its process ends, so poll returns 1 then and 0 on a timeout.
  EXPECT_EQ(poll(&ended, 1, static_cast<int>(kDefaultWait.count())), 1);
  close(helperExit);
}

TEST(ChildProcessHarness, SignalEndsTheChild) {
  // exec puts tail in the shell's place under the same pid, so the signal reaches tail directly
  // and leaves no orphan behind.
  auto child = shell("exec tail -f /dev/null", {});
  ASSERT_OK(child);
  ASSERT_OK((*child)->sendSignal(SIGTERM));
  auto status = (*child)->waitForExit(kDefaultWait);
  ASSERT_OK(status);
  // A death by signal is a kind of its own, and value then holds the signal number instead of an
  // exit code.
  EXPECT_EQ(status->kind, ExitStatus::Kind::kSignalled);
  EXPECT_EQ(status->value, SIGTERM);
}

TEST(TestHomeHarness, GivesAPrivateRuntimeFolderAndItsOwnDownloadFolder) {
  // Kept outside the block because the path is checked after the home object has gone.
  std::filesystem::path root;
  {
    auto home = TestHome::create();
    ASSERT_OK(home);
    root = (*home)->root();
    struct stat status {};
    ASSERT_EQ(stat((*home)->runtimeDir().c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: the owner has full access,
    // group and others none.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_directory((*home)->downloadDir()));
    auto environment = (*home)->environment(":42");
    EXPECT_THAT(environment, Contains("HOME=" + root.string()));
    EXPECT_THAT(environment, Contains("DISPLAY=:42"));
    // Without a display the entry must be absent altogether; an empty DISPLAY= would fail this
    // check too.
    EXPECT_THAT((*home)->environment(std::nullopt),
                ::testing::Not(Contains(::testing::StartsWith("DISPLAY="))));
    // What GLib reads for G_USER_DIRECTORY_DOWNLOAD.
    std::ifstream userDirs((*home)->configHome() / "user-dirs.dirs");
    std::string line;
    std::getline(userDirs, line);
    // $HOME stays literal in the file, for its reader to expand. Joining it to the bare folder
    // name works because the download folder lies directly in the home.
    EXPECT_EQ(line,
              "XDG_DOWNLOAD_DIR=\"$HOME/" + (*home)->downloadDir().filename().string() + "\"");
  }
  // Leaving the block destroyed the home object, which must take the whole tree with it.
  EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(ArgbImageHarness, PngRoundTripKeepsEveryPixel) {
  // A 3 by 2 image shows up swapped sides. The pixels cover opaque, half transparent and fully
  // transparent; 0x80ffffff would come back as 0x80808080 if premultiplied colour were mistaken
  // for straight.
  ArgbImage image{3, 2, {0xff102030, 0x80ffffff, 0x00000000, 0xff0000ff, 0xff00ff00, 0xffff0000}};
  auto file = std::filesystem::temp_directory_path() / "marovel-e2e-roundtrip.png";
  ASSERT_OK(writeArgbAsPng(image, file));
  auto read = readPngAsArgb(file);
  // Removed before the result is asserted, so a failed read leaves no file behind.
  std::filesystem::remove(file);
  ASSERT_OK(read);
  EXPECT_EQ(*read, image);
}

// Each test gets a service of its own, so recorded requests and steered targets start out empty.
// If the start fails, the fatal assertion in SetUp makes GoogleTest skip the test body, and
// service() is not called on a null pointer.
class StandInHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any free port, so these tests never wait for the program's fixed one.
    auto started = StandInService::start(0);
    ASSERT_OK(started);
    service_ = std::move(*started);
  }
  StandInService& service() { return *service_; }

 private:
  std::unique_ptr<StandInService> service_;
};

TEST_F(StandInHarness, ServesTheLoginFormAndRecordsTheRequest) {
  auto login = service().fetch(HttpRequest::get("/login"));
  ASSERT_OK(login);
  EXPECT_EQ(login->status, 200);
  EXPECT_THAT(login->body, HasSubstr("<form id=\"login\" method=\"post\" action=\"/login\">"));
  auto requests = service().requests();
  ASSERT_OK(requests);
  // Exactly one: neither starting the service nor asking for its records may add an entry.
  ASSERT_EQ(requests->size(), 1u);
  EXPECT_EQ((*requests)[0]["method"], "GET");
  EXPECT_EQ((*requests)[0]["target"], "/login");
  EXPECT_EQ((*requests)[0]["userAgent"], "marovel-e2e-tests");
}

TEST_F(StandInHarness, SteeredTargetsAreUsedOncePerBareLoginInOrder) {
  // Steered targets queue up. The login with a query that follows must not use one up, or the loop
  // below would get the second target first.
  ASSERT_OK(service().steerLoginTo("/check?name=first"));
  ASSERT_OK(service().steerLoginTo(service().otherOriginUrl("/check?name=second")));
  auto withQuery = service().fetch(HttpRequest::get("/login?autologin=1"));
  ASSERT_OK(withQuery);
  EXPECT_EQ(withQuery->status, 200) << "a login with a query is never steered";

  const std::string second = service().otherOriginUrl("/check?name=second");
  // Each bare login takes the next target from the queue. The relative address and the absolute
  // one must both come back unchanged in the Location header.
  for (const std::string& location : {std::string("/check?name=first"), second}) {
    SCOPED_TRACE(location);
    auto reply = service().fetch(HttpRequest::get("/login"));
    ASSERT_OK(reply);
    EXPECT_EQ(reply->status, 303);
    EXPECT_EQ(reply->header("location"), location);
  }
  // With both targets used, a bare login serves the form again.
  auto unsteered = service().fetch(HttpRequest::get("/login"));
  ASSERT_OK(unsteered);
  EXPECT_EQ(unsteered->status, 200);
}

TEST_F(StandInHarness, LoginSetsTheSessionCookieAndGoesToNext) {
  // The form value is percent-encoded: %2Fcheck%3Fname%3Dx decodes to /check?name=x, which becomes
  // the redirect's target.
  auto reply = service().fetch(HttpRequest::post("/login", "user=broker&next=%2Fcheck%3Fname%3Dx",
                                                 "application/x-www-form-urlencoded"));
  ASSERT_OK(reply);
  EXPECT_EQ(reply->status, 303);
  EXPECT_EQ(reply->header("location"), "/check?name=x");
  // Max-Age is in seconds: 86400 is one day, which makes this a persistent cookie instead of one
  // that ends with the browser session.
  EXPECT_EQ(reply->header("set-cookie"), "session=desk-1; Path=/; Max-Age=86400");
}

TEST_F(StandInHarness, ReportsArriveByNameAndAMissingOneTimesOut) {
  auto posted = service().fetch(HttpRequest::post(
      "/report", R"({"name": "seen", "data": {"answer": 42}})", "application/json"));
  ASSERT_OK(posted);
  EXPECT_EQ(posted->status, 204);
  auto report = service().waitForReport("seen");
  ASSERT_OK(report);
  EXPECT_EQ((*report)["data"]["answer"], 42);
  // The record keeps the host and port the report was sent to, so a test can tell the service's
  // origins apart.
  EXPECT_EQ((*report)["host"], "127.0.0.1:" + std::to_string(service().port()));
  // A name nobody reports must end in a failed result once the 200 ms are over, not in an endless
  // wait.
  EXPECT_FALSE(service().waitForReport("never", std::chrono::milliseconds{200}).ok());
}

TEST_F(StandInHarness, ServesTheReportAsAnAttachment) {
  auto reply = service().fetch(HttpRequest::get("/download/report.txt"));
  ASSERT_OK(reply);
  EXPECT_EQ(reply->status, 200);
  // "attachment" tells a browser to download the reply instead of showing it, under the given file
  // name.
  EXPECT_EQ(reply->header("content-disposition"), "attachment; filename=\"report.txt\"");
  EXPECT_FALSE(reply->body.empty());
}

TEST_F(StandInHarness, DroppedHeldRequestIsReportedAsGone) {
  // The held reply never ends, so the exchange gives up; closing our side is what a closed
  // page does.
  EXPECT_FALSE(exchange(service().port(), HttpRequest::get("/hold?name=page"),
                        std::chrono::milliseconds{300})
                   .ok());
  // The report's name is "gone-" followed by the name in the held request, here "page".
  EXPECT_OK(service().waitForReport("gone-page"));
}

TEST_F(StandInHarness, AnswersOnlyOn127001) {
  // 127.0.0.2 is loopback too; a server bound to every address would answer there.
  auto elsewhere =
      exchange(service().port(), HttpRequest::get("/login"), std::chrono::seconds{5}, "127.0.0.2");
  EXPECT_FALSE(elsewhere.ok());
}

TEST(XSessionHarness, StartsXvfbWithOpenboxAndPointsDisplayAtIt) {
  const char* before = std::getenv("DISPLAY");
  // Copied at once, because the pointer from getenv may go stale when starting a session changes
  // the variable.
  std::string previous = before != nullptr ? before : "";
  {
    auto session = XSession::start();
    ASSERT_OK(session);
    EXPECT_EQ(std::getenv("DISPLAY"), (*session)->display());
    EXPECT_TRUE((*session)->queries().windowManagerReady());
    EXPECT_EQ((*session)->queries().workArea(), (Rect{0, 0, 1920, 1080}));

    // Started while the first session is still up, so the two must pick different displays. The
    // later one is destroyed first, so DISPLAY is put back in reverse order.
    XSessionOptions bare;
    bare.screen = {1366, 768};
    bare.windowManager = WindowManager::kNone;
    auto small = XSession::start(bare);
    ASSERT_OK(small);
    EXPECT_NE((*small)->display(), (*session)->display());
    EXPECT_FALSE((*small)->queries().windowManagerReady());
    // Without a window manager to publish a work area, the whole screen is still expected as the
    // answer.
    EXPECT_EQ((*small)->queries().workArea(), (Rect{0, 0, 1366, 768}));
  }
  const char* after = std::getenv("DISPLAY");
  // An unset DISPLAY and an empty one count as the same here, as they did when the value was
  // saved.
  EXPECT_EQ(after != nullptr ? after : "", previous);
}

TEST(WaylandSessionHarness, ListsAClientsWindowCapturesTheScreenAndEndsWithItsClients) {
  WaylandSessionOptions options;
  options.screen = {1366, 768};
  auto session = WaylandSession::start(options);
  ASSERT_OK(session);
  // Quotes and " of " in the title, which the compositor's list does not escape, still read back.
  auto probe =
      startProbeWindowWith((*session)->clientEnvironment(),
                           {"--title", "Probe 'Ä' of a test", "--class", "org.example.Probe"});
  ASSERT_OK(probe);
  const WaylandToplevel expected{(*probe)->pid(), "Probe 'Ä' of a test", "org.example.Probe"};
  std::vector<WaylandToplevel> shown;
  EXPECT_TRUE((*session)->waitUntil([&] {
    auto toplevels = (*session)->toplevels();
    // Keeps the last list that could be read, so a timeout prints what the compositor really
    // showed. A failed query leaves the earlier list in place.
    if (toplevels) shown = std::move(toplevels).value();
    return std::find(shown.begin(), shown.end(), expected) != shown.end();
  })) << ::testing::PrintToString(shown)
      << "\n"
      << (*probe)->standardError() << (*session)->log();

  auto screen = (*session)->captureScreen();
  ASSERT_OK(screen);
  // The capture must match the requested screen pixel for pixel, so no scaling has come in
  // between.
  EXPECT_EQ((Size{screen->width, screen->height}), (Size{1366, 768}));

  // A copy, since the session that owns the socket is gone after the reset.
  const auto socket = (*session)->socketPath();
  EXPECT_TRUE(std::filesystem::exists(socket));
  // Destroys the session inside the result and thereby ends the compositor. The probe is a
  // separate child and is not stopped by this call; it has to end because its display went away.
  session->reset();
  EXPECT_FALSE(std::filesystem::exists(socket));
  EXPECT_OK((*probe)->waitForExit(kDefaultWait)) << "the probe outlived its compositor";
}

// Each test has a fresh X session, so windows and focus from one cannot disturb the next.
class ProbeWindowHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    auto session = XSession::start();
    ASSERT_OK(session);
    session_ = std::move(*session);
  }
  XQueries& x() { return session_->queries(); }
  const std::string& display() const { return session_->display(); }

 private:
  std::unique_ptr<XSession> session_;
};

TEST_F(ProbeWindowHarness, ReadsTitleClassSizeHintsFrameAndIcon) {
  ArgbImage icon{32, 32, {}};
  // The index goes into the lower bytes below a full alpha: i = 5 gives 0xff000505 and i = 256
  // gives 0xff010100. The 1024 values all differ and stay under 24 bits, so a shifted or swapped
  // pixel is noticed and alpha is untouched.
  for (std::uint32_t i = 0; i < 32 * 32; ++i) icon.pixels.push_back(0xff000000u | i * 0x0101u);
  auto iconFile = std::filesystem::temp_directory_path() / "marovel-e2e-probe-icon.png";
  ASSERT_OK(writeArgbAsPng(icon, iconFile));
  auto probe =
      startProbeWindow(display(), {"--title", "Probe Ä", "--class", "org.example.Probe", "--size",
                                   "800x600", "--min", "400x300", "--icon", iconFile.string()});
  ASSERT_OK(probe);
  auto window = x().waitForToplevelTitled((*probe)->pid(), "Probe Ä");
  ASSERT_OK(window) << (*probe)->standardError();
  // Frame and final client size depend on the window manager, so they are read only once it has
  // taken the window over.
  ASSERT_OK(x().waitUntilManaged(*window));
  // The probe needs the icon file while starting, so it may go only after the window is up.
  std::filesystem::remove(iconFile);

  EXPECT_EQ(x().toplevelsOf((*probe)->pid()), std::vector<WindowId>{*window});
  EXPECT_THAT(x().wmClass(*window), Contains("org.example.Probe"));
  EXPECT_THAT(x().windowTypes(*window), Contains("_NET_WM_WINDOW_TYPE_NORMAL"));
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  // The client size leaves out the frame, so it equals the size asked for.
  EXPECT_EQ((Size{client->width, client->height}), (Size{800, 600}));
  auto frame = x().frameExtents(*window);
  ASSERT_TRUE(frame);
  // The title bar's height depends on the window manager's theme; the test asks only that there is
  // one.
  EXPECT_GT(frame->top, 0);
  EXPECT_EQ(x().minimumSize(*window), (Size{400, 300}));
  auto icons = x().icons(*window);
  EXPECT_THAT(icons, Contains(icon));
}

TEST_F(ProbeWindowHarness, ResizeBelowTheMinimumIsClampedByTheWindowManager) {
  auto probe = startProbeWindow(display(), {"--size", "800x600", "--min", "400x300"});
  ASSERT_OK(probe);
  // The probe has no title set here, so its first toplevel of whatever kind is accepted.
  auto window = x().waitForToplevel((*probe)->pid(), [](WindowId) { return true; });
  ASSERT_OK(window);
  ASSERT_OK(x().waitUntilManaged(*window));
  auto size = [&] {
    auto client = x().clientGeometry(*window);
    return client ? Size{client->width, client->height} : Size{};
  };
  // Both sides lie below the minimum, so 200x100 must end up as 400x300.
  ASSERT_OK(x().requestResize(*window, {200, 100}));
  // The resize is carried out by another process some time later; reading the size at once could
  // still give 800x600.
  ASSERT_TRUE(x().waitUntil([&] { return size() != Size{800, 600}; }));
  EXPECT_EQ(size(), (Size{400, 300}));
}

TEST_F(ProbeWindowHarness, DeleteWindowAndAltF4BothCloseTheWindow) {
  for (const auto& c : waysToCloseAWindow()) {
    SCOPED_TRACE(c.how);
    // Closing ends the probe, so each way of closing needs a new one.
    auto probe = startProbeWindow(display(), {});
    ASSERT_OK(probe);
    auto window = x().waitForToplevel((*probe)->pid(), [](WindowId) { return true; });
    ASSERT_OK(window);
    ASSERT_OK(x().waitUntilManaged(*window));
    ASSERT_OK(c.close(x(), display(), *window));
    auto status = (*probe)->waitForExit(kDefaultWait);
    ASSERT_OK(status);
    // Exit code 0 means the probe went through its normal end; a window closed by killing its
    // client would show up as a signal.
    EXPECT_TRUE(status->exitedWith(0)) << status->describe();
    EXPECT_TRUE(x().toplevelsOf((*probe)->pid()).empty());
  }
}

TEST_F(ProbeWindowHarness, ClickLandsInTheWindowAtTheGivenPoint) {
  auto probe = startProbeWindow(display(), {"--size", "300x200"});
  ASSERT_OK(probe);
  auto window = x().waitForToplevel((*probe)->pid(), [](WindowId) { return true; });
  ASSERT_OK(window);
  ASSERT_OK(x().waitUntilManaged(*window));
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  // Screen coordinates are the client area's corner plus the offset. With the corner at (10, 40)
  // the click goes to (160, 140), the middle of the 300x200 window.
  ASSERT_OK(clickAt(display(), {client->x + 150, client->y + 100}));
  auto clicked = (*probe)->waitForOutputLine("clicked", kDefaultWait);
  ASSERT_OK(clicked);
  // The probe prints the point relative to its own window, so a frame counted in by mistake would
  // shift these numbers.
  EXPECT_EQ(*clicked, "clicked 150 100");
}

}  // namespace
}  // namespace marovel::e2e
