// The Windows layer's window, made in this process under Wine exactly as the program makes it:
// from the shipped settings, through the shell's planner and run handler.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/run_handler.h"
#include "app/startup.h"
#include "bridge/events/event_emitter.h"
#include "resources/default_window_icon.h"
#include "win/main_window.h"
#include "win/win_desktop.h"
#include "win/window_placement.h"
#include "win/window_styles.h"
#include "win/windows_api.h"

namespace marovel {
namespace {

constexpr BuildVariant kVariant{"http://127.0.0.1:9/login", "", false};

// The WinDesktop with one difference: its pages' side says every view can take a delivery, so
// a page listener can hold a close back before the browser view exists. Everything else is the
// program's own.
class DesktopWithPages final : public DesktopBackend, public ShellPlatform {
 public:
  // The real desktop that the overrides below forward to. Just evaluateScript and hasView answer
  // for themselves.
  WinDesktop desktop{WinDesktop::TestingOptions{WinDesktop::ViewlessWindows::KeptForTesting, {}}};
  std::vector<std::string> scripts;

  Result<InstanceClaim> claimInstance() override { return desktop.claimInstance(); }
  Result<void> fillWithSystemRandom(std::span<std::uint8_t> bytes) override {
    return desktop.fillWithSystemRandom(bytes);
  }
  Result<void> createEventLoop() override { return desktop.createEventLoop(); }
  int runEventLoop(RunHandler& handler) override { return desktop.runEventLoop(handler); }
  // Returning this object, not the inner desktop's platform, is what brings the shell's script and
  // view questions to the overrides below.
  ShellPlatform& platform() override { return *this; }
  UserEnvironment userEnvironment() const override { return desktop.userEnvironment(); }
  Result<void> createWindow(WindowPlan plan) override {
    return desktop.createWindow(std::move(plan));
  }
  void destroyWindow(const std::string& label) override { desktop.destroyWindow(label); }
  void closeWindow(const std::string& label) override { desktop.closeWindow(label); }
  Result<void> replaceView(WindowPlan plan) override {
    return desktop.replaceView(std::move(plan));
  }
  std::size_t windowCount() const override { return desktop.windowCount(); }
  void hideAllWindows() override { desktop.hideAllWindows(); }
  void requestExit(int status) override { desktop.requestExit(status); }

  void postToUiThread(std::function<void()> task) override {
    desktop.postToUiThread(std::move(task));
  }
  // Scripts are recorded in the order they arrive and not run, so a test can tell that a page
  // would have been told something.
  void evaluateScript(const std::string&, std::string script) override {
    scripts.push_back(std::move(script));
  }
  std::string_view pageScriptOsName() const override { return desktop.pageScriptOsName(); }
  bool hasView(const std::string&) const override { return true; }
};

// Starts the shell on the desktop and runs its loop; `whileOpen` runs once the window "main"
// exists, on the UI thread. Returns the loop's exit status.
class ShellWindowTest : public ::testing::Test {
 protected:
  // Blocks until the loop ends, so locals of a test captured by reference stay alive while its
  // tasks run. A test has to close or destroy the window in `whileOpen`, or a task it posts, for
  // the loop to end.
  int runShell(const std::function<void(HWND window)>& whileOpen) {
    started_ = startApplication(kVariant, {"marovel-pelto"}, pages_);
    ShellRunHandler handler(*started_.app, pages_, started_.services);
    // Posted before the loop, this runs ahead of the loop's start; what it posts runs after it.
    pages_.postToUiThread([this, whileOpen] {
      pages_.postToUiThread([this, whileOpen] {
        window_ = pages_.desktop.windowHandleForTesting("main");
        // The assertion returns from this task alone; without a window `whileOpen` is not run.
        ASSERT_NE(window_, nullptr) << "the loop's start made no window";
        whileOpen(window_);
      });
    });
    return pages_.runEventLoop(handler);
  }

  // Runs `check` once the messages posted so far have been handled.
  void afterPostedMessages(std::function<void()> check) { pages_.postToUiThread(std::move(check)); }

  // Declared before started_, so it is destroyed after it: the application is started on this
  // desktop and must not outlast it.
  DesktopWithPages pages_;
  StartedApplication started_;
  HWND window_ = nullptr;
};

// A client rectangle starts at 0, 0, so right and bottom are its width and height.
RECT clientRect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

TEST_F(ShellWindowTest, OpensCentredAtItsSizeWithTheDesignedStylesAndClosesWithStatusZero) {
  // Starts as true, so the test also fails if the check after the close does not run.
  bool existedAfterClose = true;
  const int status = runShell([&](HWND window) {
    // WS_VISIBLE is masked out because the window is shown by now, while the planned styles leave
    // that bit unset.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & ~WS_VISIBLE,
              WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS);
    // Only the four named bits are compared, as the system may set others. WS_EX_TOPMOST is in the
    // mask but not in the expected value, which shows that it is off.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)) &
                  (WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW | WS_EX_TOPMOST),
              static_cast<DWORD>(WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW));
    EXPECT_TRUE(IsWindowVisible(window));
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Marovel Pelto");
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, kShellWindowClass);

    WindowSettings shipped = started_.app->settings().windows.at(0);
    // The expected place is worked out from the screen the test runs on and the system's real
    // frame, so no fixed pixel position is needed here.
    const WindowPlacement expected =
        initialPlacement(shipped, currentScreenLayout(), windowStylesFor(shipped), growByFrame);
    const RECT client = clientRect(window);
    EXPECT_EQ(client.right, static_cast<LONG>(expected.clientSize.width));
    EXPECT_EQ(client.bottom, static_cast<LONG>(expected.clientSize.height));
    RECT outer{};
    GetWindowRect(window, &outer);
    ASSERT_TRUE(expected.position.has_value()) << "the test screen holds the centred window";
    EXPECT_EQ(outer.left, expected.position->x);
    EXPECT_EQ(outer.top, expected.position->y);

    // The close is posted, not sent, and the check is queued behind it. By the time the check
    // runs, the window has handled the close.
    PostMessageW(window, WM_CLOSE, 0, 0);
    afterPostedMessages([&] { existedAfterClose = IsWindow(window_) != FALSE; });
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(existedAfterClose);
  EXPECT_EQ(pages_.windowCount(), 0u);
}

TEST_F(ShellWindowTest, APageListeningAsTheWindowHoldsItsCloseBack) {
  // Starts as false, so a check that does not run fails the test as well.
  bool openAfterClose = false;
  const int status = runShell([&](HWND window) {
    auto& events = *started_.services.events;
    // The listener is what holds the close back. It is registered before WM_CLOSE is posted, so
    // the shell knows of it when the message is handled.
    ASSERT_TRUE(events.listenInPage("main", "shell://close-requested",
                                    EventTarget::labelled(EventTarget::Kind::Window, "main"), 1));
    PostMessageW(window, WM_CLOSE, 0, 0);
    afterPostedMessages([&] {
      openAfterClose = IsWindow(window_) != FALSE && IsWindowVisible(window_) != FALSE;
      // As the page would, through the window module.
      pages_.destroyWindow("main");
    });
  });
  EXPECT_TRUE(openAfterClose);
  EXPECT_FALSE(pages_.scripts.empty()) << "the listening page was told of the close";
  EXPECT_EQ(status, 0);
}

TEST_F(ShellWindowTest, CannotBeMadeSmallerThanItsMinimumClientSize) {
  runShell([&](HWND window) {
    const double scale = windowDpi(window) / 96.0;
    // The minimum is logical: at 144 DPI, 1024 x 640 becomes 1536 x 960 pixels of client area.
    const PhysicalSize minimum = toPhysical(LogicalSize{1024, 640}, scale);
    MINMAXINFO info{};
    // Sent rather than posted, so the window has filled in `info` when the call returns.
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const WindowStyles styles{static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)),
                              static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE))};
    // Windows tracks the minimum as an outer size, so the frame is added to the client minimum
    // before comparing.
    const PhysicalSize outer = growByFrame(minimum, styles, windowDpi(window));
    EXPECT_EQ(info.ptMinTrackSize.x, static_cast<LONG>(outer.width));
    EXPECT_EQ(info.ptMinTrackSize.y, static_cast<LONG>(outer.height));

    // Asks for an outer size far below the minimum; the window has to come out at the minimum
    // client size. SWP_NOMOVE makes the two zeros before the size count for nothing.
    SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT client = clientRect(window);
    EXPECT_EQ(client.right, static_cast<LONG>(minimum.width));
    EXPECT_EQ(client.bottom, static_cast<LONG>(minimum.height));
    // Nothing else closes the window in this test, and runShell returns only when the loop has
    // ended.
    pages_.destroyWindow("main");
  });
}

// 32-bit colour with alpha, read back from the icon the window holds.
std::vector<std::uint8_t> rgbaOf(HICON icon, int& width, int& height) {
  ICONINFO info{};
  // On failure the result is empty and width and height keep the caller's values.
  if (GetIconInfo(icon, &info) == FALSE) return {};
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  width = bitmap.bmWidth;
  height = bitmap.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  // Four bytes a pixel. Rows of 32-bit pixels need no padding, so the buffer is exactly width *
  // height * 4 bytes.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(), &format,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // GetIconInfo makes copies of both bitmaps, which the caller has to delete; the icon itself
  // stays the window's.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // GDI gives blue, green, red, alpha. Swapping the first and third byte turns 10, 20, 30, 255
  // into 30, 20, 10, 255, the order of RgbaImage.
  for (std::size_t i = 0; i < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  return pixels;
}

TEST_F(ShellWindowTest, ItsSmallIconIsTheDefaultIconPixelForPixelAndItHasNoBigOne) {
  runShell([&](HWND window) {
    auto small = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
    int width = 0;
    int height = 0;
    const auto pixels = rgbaOf(small, width, height);
    const RgbaImage& expected = defaultWindowIcon();
    EXPECT_EQ(width, static_cast<int>(expected.width));
    EXPECT_EQ(height, static_cast<int>(expected.height));
    // Has to stop here on a mismatch: the std::equal below takes no end for the second range and
    // would read past a shorter one.
    ASSERT_EQ(pixels.size(), expected.pixels.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), expected.pixels.begin()))
        << "colour or alpha differs from the default icon";
    pages_.destroyWindow("main");
  });
}

}  // namespace
}  // namespace marovel
