#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/pixels.h"

namespace marovel {

struct PhysicalRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The frame a decorated window adds around its client area: left + right borders, the top
// (title bar and border) and the bottom border. Undecorated windows have none.
struct FrameSize {
  std::int32_t width = 0;
  std::int32_t top = 0;
  std::int32_t bottom = 0;
};

struct SizeConstraints {
  std::optional<double> minWidth, minHeight, maxWidth, maxHeight;  // logical
};

struct MonitorArea {
  PhysicalRect bounds;
  double scale = 1.0;
  // How far left of the monitor a window's left edge may lie and still count as on it.
  std::int32_t resizeBorder = 0;
};

// The configured client size clamped by the constraints, in physical pixels at `scale`.
PhysicalSize clampedClientSize(LogicalSize configured, const SizeConstraints& constraints,
                               double scale);

// The client size a window opens with on `workArea`: the configured size clamped by the
// constraints while it fits there with its frame, otherwise as much as the work area leaves
// beside the frame, but never below the minimum size.
PhysicalSize fittedClientSize(LogicalSize configured, const SizeConstraints& constraints,
                              double scale, const PhysicalRect& workArea, FrameSize frame);

// Top-left of the window's frame when centred on `workArea`, with 32-bit arithmetic and
// division that truncates toward zero; a window centred inside the work area is lifted where its
// bottom border would hang below it.
PhysicalPosition centredPosition(const PhysicalRect& workArea, PhysicalSize client,
                                 FrameSize frame);

// The first monitor that holds `position` (logical, converted at each monitor's scale): its
// top edge inside, its left edge no further left than the monitor's resize border.
std::optional<std::size_t> monitorHolding(std::span<const MonitorArea> monitors,
                                          LogicalPosition position);

// Where a centred window of the fitted size goes: its logical position, or nullopt when the centred
// spot lies on no monitor and the window manager should place the window.
std::optional<LogicalPosition> centredPlacement(const PhysicalRect& workArea, double scale,
                                                LogicalSize configured,
                                                const SizeConstraints& constraints, FrameSize frame,
                                                std::span<const MonitorArea> monitors);

}  // namespace marovel
