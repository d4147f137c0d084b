/*
 * Runs the real program inside an X session and checks its main window as a window manager and a
 * user meet it. A test launches the program, finds its window, then compares what the X server
 * reports with the designed values, or closes the window and waits for the process to end. Where a
 * page's behaviour matters, the test's own service decides which page the login address serves and
 * collects the reports that page sends, so steering comes before the launch and waiting for a
 * report comes before input. The last suite repeats the placement checks on screens too small for
 * the designed size.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "tests/e2e/app_test.h"
#include "tests/support/argb_image.h"
#include "tests/support/window_closing.h"

namespace marovel::e2e {
namespace {

using ::testing::Contains;

// Size of the content without the frame, in logical pixels: at GDK_SCALE 2 the same window would
// take 2880 by 1800 pixels of the screen.
constexpr Size kClientSize{1440, 900};
constexpr Size kMinimumSize{1024, 640};

// Where the frame's outer top-left goes when the window is centred on the work area, from the
// client size and the frame the window manager draws around it.
Point centredFrameOrigin(const Rect& work, const FrameExtents& frame) {
  // The width counts both side borders, while the height counts the top of the frame and leaves
  // the bottom out. On a 1920 by 1080 work area at 0,0 with side borders of 1 and a top of 30, x
  // is (1920 - 1440 - 2) / 2 = 239 and y is (1080 - 930) / 2 = 75.
  return {(work.width - kClientSize.width - (frame.left + frame.right)) / 2 + work.x,
          (work.height - (kClientSize.height + frame.top)) / 2 + work.y};
}

Point frameOrigin(const Rect& client, const FrameExtents& frame) {
  // The client area starts inside the frame, so the outer corner lies up and to the left by the
  // border sizes: a client at 240,105 with a left of 1 and a top of 30 gives 239,75.
  return {client.x - frame.left, client.y - frame.top};
}

// Reports the first pixel that differs, rather than two thousand numbers.
std::string firstDifference(const ArgbImage& actual, const ArgbImage& expected) {
  // Stops at the end of the shorter image, so a difference in length is reported only when the
  // shared part is equal.
  for (std::size_t i = 0; i < expected.pixels.size() && i < actual.pixels.size(); ++i) {
    if (actual.pixels[i] != expected.pixels[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "pixel %zu is 0x%08x, expected 0x%08x", i, actual.pixels[i],
                    expected.pixels[i]);
      return text;
    }
  }
  // An empty string means equal. Width and height are not compared here, so callers have to check
  // the shape themselves.
  return actual.pixels.size() == expected.pixels.size() ? "" : "pixel counts differ";
}

using MainWindowTest = AppTest;

TEST_F(MainWindowTest, OpensOneWindowTitledMarovelPeltoUnderTheApplicationClass) {
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);

  EXPECT_EQ(x().title(*window), kAppTitle);
  EXPECT_THAT(x().wmClass(*window), Contains(std::string(kApplicationId)));
  // Counted by process id, so a second toplevel fails the test even if its title or class differs
  // from the main window's.
  EXPECT_EQ(x().toplevelsOf((*app)->pid()).size(), 1u);
  EXPECT_TRUE((*app)->running()) << diagnostics(**app);
}

TEST_F(MainWindowTest, ShowsTheApplicationIconAsIts32PixelWindowIcon) {
  // The PNG is read into the same ARGB form as the window property, which lets the two be compared
  // pixel by pixel.
  auto expected = readPngAsArgb(MAROVEL_APP_ICON_PNG);
  ASSERT_OK(expected);
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);

  auto icons = x().icons(*window);
  // The property can hold several sizes in one list, so the image is picked by its width and not
  // by its position.
  auto icon = std::find_if(icons.begin(), icons.end(),
                           [](const ArgbImage& image) { return image.width == 32; });
  // Has to stop the test here, because the lines below dereference the iterator.
  ASSERT_NE(icon, icons.end()) << "_NET_WM_ICON has no 32 x 32 image among " << icons.size();
  EXPECT_EQ(icon->height, 32);
  EXPECT_EQ(firstDifference(*icon, *expected), "");
}

TEST_F(MainWindowTest, ClientAreaIs1440By900AndTheFrameIsCentredOnTheWorkArea) {
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);

  auto client = x().clientGeometry(*window);
  auto frame = x().frameExtents(*window);
  ASSERT_TRUE(client && frame);
  // Checked first, since the expected origin below is worked out from the designed size and not
  // from the measured one.
  EXPECT_EQ((Size{client->width, client->height}), kClientSize);
  Point expected = centredFrameOrigin(x().workArea(), *frame);
  Point actual = frameOrigin(*client, *frame);
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
}

TEST_F(MainWindowTest, RefusesToShrinkBelow1024By640) {
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  // This is the limit the window announces to the window manager; the resize requests below check
  // that it holds in practice.
  EXPECT_EQ(x().minimumSize(*window), kMinimumSize);

  // Reads the size anew on each call, so the waits below can poll it. A failed read gives a
  // default Size instead of dereferencing an empty result.
  auto clientSize = [&] {
    auto client = x().clientGeometry(*window);
    return client ? Size{client->width, client->height} : Size{};
  };
  // A size above the minimum is granted, which shows that resize requests reach the window.
  constexpr Size kAllowed{1200, 700};
  ASSERT_OK(x().requestResize(*window, kAllowed));
  ASSERT_TRUE(x().waitUntil([&] { return clientSize() == kAllowed; }))
      << "the window never became 1200 x 700";

  // Below the minimum in both directions. The window may answer with any size that is not under
  // 1024 by 640, but it has to leave 1200 by 700, or a request that was simply lost would look
  // like a refusal.
  ASSERT_OK(x().requestResize(*window, {800, 500}));
  ASSERT_TRUE(x().waitUntil([&] { return clientSize() != kAllowed; }))
      << "the request for 800 x 500 was never answered";
  Size refused = clientSize();
  EXPECT_GE(refused.width, kMinimumSize.width);
  EXPECT_GE(refused.height, kMinimumSize.height);
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheProcessWithStatusZero) {
  // Closing ends the process, so each way of closing needs a launch of its own.
  for (const auto& c : waysToCloseAWindow()) {
    SCOPED_TRACE(c.how);
    auto app = launch();
    ASSERT_OK(app);
    auto window = mainWindow(**app);
    ASSERT_OK(window);
    ASSERT_OK(c.close(x(), display(), *window));
    // Waits for the process and not for the window to vanish, so a program that hides its window
    // and lives on fails here.
    auto status = (*app)->waitForExit(kDefaultWait);
    ASSERT_OK(status);
    EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << diagnostics(**app);
  }
}

// A broker closes the window over a draft the page has not saved: the page's own question keeps
// the window while the broker stays, and the close goes through once they leave.
TEST_F(MainWindowTest, APageThatAsksToStayKeepsTheWindowUntilItsUserLeaves) {
  // Set before the launch, because the program asks for its login page as it starts.
  ASSERT_OK(service().steerLoginTo("/draft"));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_OK(service().waitForReport("draft-ready")) << diagnostics(**app);
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  // The engine lets only a page its user has touched ask anything on leaving.
  ASSERT_OK(clickAt(display(), {client->x + client->width / 2, client->y + client->height / 2}));
  // The report proves that the click arrived in the page. Without it the close could overtake the
  // click, and the page would not be allowed to ask.
  ASSERT_OK(service().waitForReport("draft-touched")) << diagnostics(**app);
  // Sleeps the whole time before looking: that something does not happen cannot be polled for, so
  // a shorter wait would only make the check weaker.
  const auto stillRunningAfter = [&](std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
    return (*app)->running();
  };
  // Sends keys to the display of this test's session by overriding DISPLAY in the tool's
  // environment.
  const auto xdotool = [this](std::vector<std::string> args) {
    return runTool("xdotool", std::move(args), inheritedEnvironment({"DISPLAY=" + display()}),
                   kDefaultWait);
  };

  ASSERT_OK(x().sendDeleteWindow(*window));
  // Longer than the shell waits for a page that does not answer.
  ASSERT_TRUE(stillRunningAfter(std::chrono::seconds(4))) << "the close did not wait";
  EXPECT_OK(screenshot(*window, "leave-question"));
  // Escape answers the question with staying. The second that follows gives a wrongly accepted
  // close time to end the process.
  ASSERT_OK(xdotool({"key", "--clearmodifiers", "Escape"}));
  ASSERT_TRUE(stillRunningAfter(std::chrono::seconds(1))) << "staying closed the window";
  EXPECT_TRUE(x().exists(*window));
  EXPECT_OK(screenshot(*window, "stayed"));

  // Staying must not use the question up: a second close has to ask again, and Return then answers
  // it with leaving.
  ASSERT_OK(x().sendDeleteWindow(*window));
  ASSERT_TRUE(stillRunningAfter(std::chrono::seconds(1))) << "the page was not asked";
  ASSERT_OK(xdotool({"key", "--clearmodifiers", "Return"}));
  auto status = (*app)->waitForExit(kDefaultWait);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << diagnostics(**app);
}

TEST_F(MainWindowTest, AHungPageDoesNotKeepTheWindowFromClosing) {
  ASSERT_OK(service().steerLoginTo("/hang"));
  auto app = launch();
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  ASSERT_OK(service().waitForReport("hang-ready")) << diagnostics(**app);
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  // The click makes this a page that may ask on leaving, as in the draft test. No report is
  // awaited afterwards, since a hung page could not send one.
  ASSERT_OK(clickAt(display(), {client->x + client->width / 2, client->y + client->height / 2}));

  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe() << "\n" << diagnostics(**app);
}

TEST_F(MainWindowTest, CommandLineArgumentsChangeNothing) {
  // Options GTK would act on if it saw them, and an address the program must not open.
  AppLaunch options;
  // Obeying the first two would print something and exit, and obeying the display option would put
  // the window where this session cannot find it, so finding the window below already rules these
  // out.
  options.args = {"--help",
                  "--version",
                  "--display=:9999",
                  "--class=Other",
                  "--name=other",
                  "--gtk-module=missing",
                  service().url("/check?name=from-the-command-line")};
  auto app = launch(options);
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);
  EXPECT_EQ(x().title(*window), kAppTitle);
  EXPECT_THAT(x().wmClass(*window), Contains(std::string(kApplicationId)));
  auto client = x().clientGeometry(*window);
  ASSERT_TRUE(client);
  EXPECT_EQ((Size{client->width, client->height}), kClientSize);

  // The request log is read only after the page has reported, so the first request is certain to
  // be in it.
  auto login = service().waitForReport("login");
  ASSERT_OK(login) << diagnostics(**app);
  auto requests = service().requests();
  ASSERT_OK(requests);
  ASSERT_FALSE(requests->empty());
  EXPECT_EQ((*requests)[0]["target"], "/login");
  // Looks through all requests, since the address could also be opened after the login page.
  for (const auto& request : *requests) {
    EXPECT_EQ(request["target"].get<std::string>().find("from-the-command-line"),
              std::string::npos);
  }

  auto status = closeAndWait(**app, *window);
  ASSERT_OK(status);
  EXPECT_TRUE(status->exitedWith(0)) << status->describe();
  // Read after the process has ended, so text printed late, such as a help or version message, is
  // caught too.
  EXPECT_EQ((*app)->standardOutput(), "");
}

// A screen the designed size does not fit: at scale 1, and at scale 2, where 1440 by 900 logical
// pixels would need 2880 by 1800 of the screen's.
struct CrampedScreen {
  // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  Size screen;
  int scale;
};

class CrampedScreenTest : public AppTest, public ::testing::WithParamInterface<CrampedScreen> {
 protected:
  // Gives the session the screen of the current parameter, which is why the fixture must be a
  // parameterised one.
  XSessionOptions sessionOptions() const override {
    XSessionOptions options;
    options.screen = GetParam().screen;
    return options;
  }
};

TEST_P(CrampedScreenTest, AWindowLargerThanTheWorkAreaOpensFittedInsideItAndCentred) {
  const int scale = GetParam().scale;
  AppLaunch options;
  options.extraEnvironment = {"GDK_SCALE=" + std::to_string(scale)};
  auto app = launch(options);
  ASSERT_OK(app);
  auto window = mainWindow(**app);
  ASSERT_OK(window);

  const Rect work = x().workArea();
  auto client = x().clientGeometry(*window);
  auto frame = x().frameExtents(*window);
  ASSERT_TRUE(client && frame);
  // Guards the premise of the test: 1440 exceeds 1366, and 1440 * 2 = 2880 exceeds 2560. On a
  // wider screen the checks below would pass without any fitting.
  ASSERT_GT(kClientSize.width * scale + frame->left + frame->right, work.width)
      << "the designed size would fit this screen";
  const Point origin = frameOrigin(*client, *frame);
  const int outerWidth = client->width + frame->left + frame->right;
  const int outerHeight = client->height + frame->top + frame->bottom;
  EXPECT_GE(origin.x, work.x);
  EXPECT_GE(origin.y, work.y);
  EXPECT_LE(origin.x + outerWidth, work.x + work.width);
  EXPECT_LE(origin.y + outerHeight, work.y + work.height);
  // Fitting must not go below the minimum, which scales too: 2048 by 1280 screen pixels at scale
  // 2.
  EXPECT_GE(client->width, kMinimumSize.width * scale);
  EXPECT_GE(client->height, kMinimumSize.height * scale);
  // Centred as a window that fits is, give or take the rounding to whole logical pixels.
  EXPECT_NEAR(origin.x, work.x + (work.width - outerWidth) / 2, scale);
  // A window as tall as the work area sits at its top, frame and all.
  const int centredY = work.y + (work.height - (client->height + frame->top)) / 2;
  // Clamps the centred position so that the bottom border stays inside. With a work height of 768,
  // a top of 30, a bottom of 4 and a client height of 734, centring gives 2, but the outer height
  // of 768 leaves no room, so 0 is expected.
  EXPECT_NEAR(origin.y, std::max(work.y, std::min(centredY, work.y + work.height - outerHeight)),
              scale);
  // For people to look at: the sign-in page, painted at the window's fitted size.
  ASSERT_OK(service().waitForReport("login")) << diagnostics(**app);
  // The report can come before the painting, so screenshots are taken until one has more than 200
  // black pixels. The mask drops the alpha byte, so 0xff000000 counts as black.
  EXPECT_TRUE(x().waitUntil([&] {
    auto shot = screenshot(*window, "fitted-window");
    return shot && std::count_if(shot->pixels.begin(), shot->pixels.end(),
                                 [](std::uint32_t p) { return (p & 0xFFFFFF) == 0; }) > 200;
  })) << "the page's heading was never painted";
}

INSTANTIATE_TEST_SUITE_P(Screens, CrampedScreenTest,
                         ::testing::Values(CrampedScreen{"Laptop1366x768", {1366, 768}, 1},
                                           CrampedScreen{"Scale2On2560x1440", {2560, 1440}, 2}),
                         [](const ::testing::TestParamInfo<CrampedScreen>& screen) {
                           return std::string(screen.param.name);
                         });

}  // namespace
}  // namespace marovel::e2e
