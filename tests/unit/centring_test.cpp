/*
 * Checks the arithmetic that sizes and places a window. A wanted logical size is clamped to its
 * constraints and scaled to pixels, shrunk if its frame would not fit the work area, and centred
 * with the frame counted in. clampedClientSize, fittedClientSize and centredPosition are tested
 * step by step, then centredPlacement runs the whole path and gives a logical position or none.
 * monitorHolding is tested separately on two adjacent monitors.
 */
#include "window/centring.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

const SizeConstraints kShippedConstraints{1024, 640, std::nullopt, std::nullopt};
const LogicalSize kShippedSize{1440, 900};

TEST(Centring, PlacesTheFrameInTheMiddleOfTheWorkArea) {
  const PhysicalRect work{0, 0, 1920, 1040};
  const PhysicalSize client = clampedClientSize(kShippedSize, kShippedConstraints, 1.0);
  // Across, (1920 - 1440 - 16) / 2 = 232; down, (1040 - 900 - 31) / 2 = 54, with the odd pixel
  // dropped.
  EXPECT_EQ(centredPosition(work, client, FrameSize{16, 31}), (PhysicalPosition{232, 54}));
}

TEST(Centring, WorkAreaOffsetMovesThePosition) {
  const PhysicalRect work{1920, 24, 1920, 1056};
  // The work area's origin is added after centring: 1920 + 480 / 2 = 2160 and 24 + 156 / 2 = 102.
  EXPECT_EQ(centredPosition(work, {1440, 900}, FrameSize{0, 0}), (PhysicalPosition{2160, 102}));
}

TEST(Centring, ClientSizeScalesAndIsClamped) {
  EXPECT_EQ(clampedClientSize(kShippedSize, kShippedConstraints, 1.5), (PhysicalSize{2160, 1350}));
  EXPECT_EQ(clampedClientSize({1024, 640}, kShippedConstraints, 1.5), (PhysicalSize{1536, 960}));
  EXPECT_EQ(clampedClientSize({500, 300}, kShippedConstraints, 1.0), (PhysicalSize{1024, 640}));
  // With no minimum given, each axis is cut to its own maximum, so the shape of the window may
  // change.
  EXPECT_EQ(clampedClientSize({3000, 3000}, {std::nullopt, std::nullopt, 2000.0, 1000.0}, 1.0),
            (PhysicalSize{2000, 1000}));
}

TEST(Centring, AWindowAsTallAsTheWorkAreaIsLiftedSoItsBottomBorderStaysInside) {
  struct Case {
    const char* window;
    PhysicalSize client;
    std::int32_t y;
  };
  // The third frame number, 8, is kept free below the window. A client of 689 with its frame is
  // 720 tall and would be centred at 4, ending at 732 with the border, so it is lifted to 728 -
  // 720 - 8 = 0. A client of 687 moves from 5 to 2 in the same way. One of 800 cannot fit wherever
  // it is put, so it keeps (728 - 831) / 2 = -51.
  const Case cases[] = {
      {"room to spare", {1024, 640}, 28},
      {"fills it with its frame", {1350, 689}, 0},
      {"two pixels to spare", {1350, 687}, 2},
      {"taller than the work area: left as centred", {1350, 800}, -51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    EXPECT_EQ(centredPosition({0, 0, 1366, 728}, c.client, {16, 31, 8}).y, c.y);
  }
}

TEST(Centring, DivisionTruncatesTowardZero) {
  // (1366 - 1440 - 16) / 2 = -45, not -46.
  EXPECT_EQ(centredPosition({0, 0, 1366, 728}, {1440, 900}, {16, 31}).x, -45);
}

TEST(Centring, AWindowLargerThanTheWorkAreaIsFittedInsideItButNotBelowItsMinimum) {
  struct Case {
    const char* screen;
    PhysicalRect work;
    double scale;
    FrameSize frame;
    PhysicalSize client;
  };
  // The room needed is the client plus the frame, and in height the border below as well: 1440 +
  // 16 = 1456 and 900 + 31 + 8 = 939. On the laptop this leaves 1366 - 16 = 1350 by 728 - 31 - 8 =
  // 689. Where less than the minimum would be left, the minimum wins and the window overhangs.
  const Case cases[] = {
      {"full HD: the designed size fits", {0, 0, 1920, 1040}, 1.0, {16, 31, 8}, {1440, 900}},
      {"exactly room for it", {0, 0, 1456, 939}, 1.0, {16, 31, 8}, {1440, 900}},
      {"one pixel short each way", {0, 0, 1455, 938}, 1.0, {16, 31, 8}, {1439, 899}},
      {"a laptop's 1366 by 768", {0, 0, 1366, 728}, 1.0, {16, 31, 8}, {1350, 689}},
      {"2560 by 1440 at scale 2", {0, 0, 2560, 1440}, 2.0, {20, 62, 10}, {2540, 1368}},
      {"4K at scale 2: fits", {0, 0, 3840, 2160}, 2.0, {20, 62, 10}, {2880, 1800}},
      {"smaller than the minimum", {0, 0, 800, 600}, 1.0, {16, 31, 8}, {1024, 640}},
      {"no room at all", {0, 0, 10, 10}, 1.0, {16, 31, 8}, {1024, 640}},
      {"undecorated", {0, 0, 1366, 768}, 1.0, {0, 0}, {1366, 768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    EXPECT_EQ(fittedClientSize(kShippedSize, kShippedConstraints, c.scale, c.work, c.frame),
              c.client);
  }
}

TEST(Centring, AFittedWindowIsCentredAndOnlyOneBelowItsMinimumIsLeftToTheWindowManager) {
  const MonitorArea laptop{{0, 0, 1366, 768}, 1.0, 8};
  auto spot = centredPlacement({0, 0, 1366, 728}, 1.0, kShippedSize, kShippedConstraints,
                               {16, 31, 8}, {&laptop, 1});
  ASSERT_TRUE(spot.has_value());
  EXPECT_DOUBLE_EQ(spot->x, 0);
  EXPECT_DOUBLE_EQ(spot->y, 0);  // as tall as the work area, frame and all

  // Held at its minimum of 1024 by 640, the window would be centred at -120, -55, which is off the
  // only monitor.
  const MonitorArea tiny{{0, 0, 800, 600}, 1.0, 8};
  EXPECT_FALSE(centredPlacement({0, 0, 800, 560}, 1.0, kShippedSize, kShippedConstraints, {16, 31},
                                {&tiny, 1})
                   .has_value());
}

TEST(Centring, AFittingWindowGetsItsLogicalPosition) {
  const MonitorArea monitor{{0, 0, 2880, 1620}, 1.5, 12};
  auto spot = centredPlacement({0, 0, 2880, 1560}, 1.5, kShippedSize, kShippedConstraints, {24, 46},
                               {&monitor, 1});
  ASSERT_TRUE(spot.has_value());
  // Halving is done in pixels and the scale is divided out last: 696 / 2 = 348 pixels is 232
  // logical, and 164 / 2 = 82 is about 54.67.
  EXPECT_DOUBLE_EQ(spot->x, (2880 - 2160 - 24) / 2 / 1.5);
  EXPECT_DOUBLE_EQ(spot->y, (1560 - (1350 + 46)) / 2 / 1.5);
}

TEST(Centring, MonitorHoldingAllowsTheResizeBorderOnTheLeftOnly) {
  const MonitorArea monitors[] = {{{0, 0, 1920, 1080}, 1.0, 8}, {{1920, 0, 1280, 1024}, 1.0, 8}};
  struct Case {
    LogicalPosition position;
    std::optional<std::size_t> monitor;
  };
  // A position 8 left of a monitor still belongs to it, 9 does not, and 1 above does not either.
  // The point 1919, 0 is also within the second monitor's left allowance, yet the first monitor,
  // which really contains it, is the answer. The last point is below the second monitor's 1024
  // rows.
  const Case cases[] = {
      {{0, 0}, 0},    {{-8, 10}, 0},  {{-9, 10}, std::nullopt}, {{10, -1}, std::nullopt},
      {{1919, 0}, 0}, {{1920, 5}, 1}, {{1912, 1079}, 0},        {{2500, 1050}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y);
    EXPECT_EQ(monitorHolding(monitors, c.position), c.monitor);
  }
}

}  // namespace
}  // namespace marovel
