/*
 * Checks that a window's first position, client size, outer size and style bits follow from its
 * settings and a described set of monitors. The helpers build the screen layouts by hand and put a
 * fixed frame in place of the system's, so the expected pixels do not depend on the screen the
 * test runs on. The tables are walked by one loop per test, with SCOPED_TRACE naming the row that
 * failed. The tests start from the shipped settings, so a change to the shipped size or minimum
 * changes the numbers expected here.
 */
#include "win/window_placement.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/application_settings.h"

namespace marovel {
namespace {

// The frame of an overlapped window at 96 DPI on the systems the placement was measured on:
// 8 pixels each side and at the bottom, 31 on top; it scales with the DPI.
PhysicalSize measuredFrame(PhysicalSize client, const WindowStyles&, UINT dpi) {
  // 96 DPI is a scale of 1.0. At 144 DPI the scale is 1.5, and a side border of 8 pixels becomes
  // 12.
  const double scale = dpi / 96.0;
  return {client.width + 2 * toPhysical(8, scale),
          client.height + toPhysical(31, scale) + toPhysical(8, scale)};
}

MonitorArea monitor(PhysicalRect bounds, double scale) {
  return MonitorArea{bounds, scale, static_cast<std::int32_t>(toPhysical(8, scale))};
}

ScreenLayout oneScreen(PhysicalRect bounds, PhysicalRect work, double scale) {
  ScreenLayout screens;
  screens.primaryWorkArea = work;
  screens.primaryScale = scale;
  // The same frame that measuredFrame adds, given as both sides together, top and bottom; the two
  // have to change together.
  screens.overlappedFrame = {static_cast<std::int32_t>(2 * toPhysical(8, scale)),
                             static_cast<std::int32_t>(toPhysical(31, scale)),
                             static_cast<std::int32_t>(toPhysical(8, scale))};
  screens.monitors = {monitor(bounds, scale)};
  screens.workAreas = {work};
  return screens;
}

WindowSettings shippedWindow() {
  auto settings = makeApplicationSettings("https://desk.example.com/login");
  return settings.value().windows.at(0);
}

TEST(WindowPlacement, CentresTheShippedWindowOnThePrimaryWorkArea) {
  ScreenLayout twoScreens = oneScreen({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0);
  // A second monitor left of the primary one, at negative x.
  twoScreens.monitors.push_back(monitor({-1920, 0, 1920, 1080}, 1.0));
  twoScreens.workAreas.push_back({-1920, 0, 1920, 1040});
  // At 100 % the outer width is 1440 + 16 = 1456, so x is (1920 - 1456) / 2 = 232. The expected y
  // counts the top of the frame but not the bottom border: (1040 - 931) / 2 rounds down to 54. On
  // the small screen the client shrinks to 1366 - 16 by 728 - 39, and the window fills the work
  // area from 0, 0.
  const struct {
    const char* name;
    ScreenLayout screens;
    std::optional<PhysicalPosition> position;
    PhysicalSize client;
  } cases[] = {
      {"1920 x 1040 at 100 %",
       oneScreen({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0),
       PhysicalPosition{232, 54},
       {1440, 900}},
      {"a taskbar on the left moves the work area",
       oneScreen({0, 0, 1920, 1080}, {60, 0, 1860, 1080}, 1.0),
       PhysicalPosition{262, 74},
       {1440, 900}},
      {"150 % keeps the logical size",
       oneScreen({0, 0, 3840, 2160}, {0, 0, 3840, 2100}, 1.5),
       PhysicalPosition{828, 351},
       {2160, 1350}},
      {"a monitor at negative x changes nothing on the primary one",
       twoScreens,
       PhysicalPosition{232, 54},
       {1440, 900}},
      {"1366 x 768 fits the window to the work area",
       oneScreen({0, 0, 1366, 768}, {0, 0, 1366, 728}, 1.0),
       PhysicalPosition{0, 0},
       {1350, 689}},
      {"a frame larger than the work area leaves the system to place the minimum size",
       oneScreen({0, 0, 800, 600}, {0, 0, 800, 560}, 1.0),
       std::nullopt,
       {1024, 640}},
  };
  const WindowSettings window = shippedWindow();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowPlacement placement =
        initialPlacement(window, c.screens, windowStylesFor(window), measuredFrame);
    EXPECT_EQ(placement.position, c.position);
    EXPECT_EQ(placement.clientSize, c.client);
    // The styles can be empty, as measuredFrame ignores them. Scale times 96 gives back the DPI,
    // such as 144 for 1.5.
    EXPECT_EQ(placement.outerSize,
              measuredFrame(c.client, {}, static_cast<UINT>(placement.scale * 96)));
  }
}

TEST(WindowPlacement, AConfiguredSpotIsUsedOnTheMonitorThatHoldsItAtThatMonitorsScale) {
  ScreenLayout screens = oneScreen({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0);
  screens.monitors.push_back(monitor({-2880, 0, 2880, 1620}, 1.5));
  screens.workAreas.push_back({-2880, 0, 2880, 1580});
  WindowSettings window = shippedWindow();
  window.center = false;
  // Configured spots are logical: -1000, 100 at a scale of 1.5 gives -1500, 150. The spot at x =
  // -5 also lies on the left monitor, but it is within the primary one's 8 pixel border, and the
  // row expects the primary scale. With no monitor found, the size is still worked out at the
  // primary scale.
  const struct {
    const char* name;
    double x, y;
    std::optional<PhysicalPosition> position;
    PhysicalSize client;
  } cases[] = {
      {"on the primary monitor", 100, 50, PhysicalPosition{100, 50}, {1440, 900}},
      {"on the left monitor, at its scale", -1000, 100, PhysicalPosition{-1500, 150}, {2160, 1350}},
      {"within the resize border left of a monitor", -5, 10, PhysicalPosition{-5, 10}, {1440, 900}},
      {"on no monitor: the system places it", 5000, 10, std::nullopt, {1440, 900}},
      {"above every monitor", 100, -50, std::nullopt, {1440, 900}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.x = c.x;
    window.y = c.y;
    const WindowPlacement placement =
        initialPlacement(window, screens, windowStylesFor(window), measuredFrame);
    EXPECT_EQ(placement.position, c.position);
    EXPECT_EQ(placement.clientSize, c.client);
  }
}

TEST(WindowStyles, FollowTheWindowsFlags) {
  const WindowSettings shipped = shippedWindow();
  // Each change is made to a copy, so one row's flags do not leak into the next.
  const auto with = [&shipped](auto change) {
    WindowSettings settings = shipped;
    change(settings);
    return windowStylesFor(settings);
  };
  constexpr DWORD kAlways = WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU;
  constexpr DWORD kExtended = WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES;
  // WS_OVERLAPPEDWINDOW is the caption and system menu of kAlways plus the thick frame and both
  // boxes. A fixed-size window loses the thick frame alone and keeps its maximize box.
  const struct {
    const char* name;
    WindowStyles styles;
    WindowStyles expected;
  } cases[] = {
      {"shipped",
       windowStylesFor(shipped),
       {WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS, kExtended | WS_EX_APPWINDOW}},
      {"fixed size",
       with([](WindowSettings& s) { s.resizable = false; }),
       {kAlways | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, kExtended | WS_EX_APPWINDOW}},
      {"no boxes",
       with([](WindowSettings& s) { s.minimizable = s.maximizable = false; }),
       {kAlways | WS_THICKFRAME, kExtended | WS_EX_APPWINDOW}},
      {"off the taskbar, on top, never focused",
       with([](WindowSettings& s) {
         s.skipTaskbar = true;
         s.alwaysOnTop = true;
         s.focusable = false;
       }),
       {WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS, kExtended | WS_EX_TOPMOST | WS_EX_NOACTIVATE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.styles, c.expected);
    EXPECT_EQ(c.styles.style & WS_VISIBLE, 0u) << "shown only once complete";
  }
}

}  // namespace
}  // namespace marovel
