/*
 * Computes the size and position of a window that opens centred on a work area. Data runs one way:
 * the configured logical size is clamped by the constraints, scaled to physical pixels, cut to the
 * room beside the frame, centred, and turned back into a logical position. That position counts
 * only if some monitor holds it. The functions are pure, and sizes are those of the client area
 * while positions are those of the frame.
 */
#include "window/centring.h"

#include <algorithm>

namespace marovel {
namespace {

// The minimum is applied last and so wins over a smaller maximum: 500 with maximum 300 and minimum
// 400 becomes 300, then 400.
double clampSide(double value, std::optional<double> minimum, std::optional<double> maximum) {
  if (maximum) value = std::min(value, *maximum);
  if (minimum) value = std::max(value, *minimum);
  return value;
}

}  // namespace

PhysicalSize clampedClientSize(LogicalSize configured, const SizeConstraints& constraints,
                               double scale) {
  return toPhysical(
      LogicalSize{clampSide(configured.width, constraints.minWidth, constraints.maxWidth),
                  clampSide(configured.height, constraints.minHeight, constraints.maxHeight)},
      scale);
}

PhysicalSize fittedClientSize(LogicalSize configured, const SizeConstraints& constraints,
                              double scale, const PhysicalRect& workArea, FrameSize frame) {
  const PhysicalSize wanted = clampedClientSize(configured, constraints, scale);
  // A missing minimum counts as 0 and so never enlarges the fitted size.
  const PhysicalSize smallest = toPhysical(
      LogicalSize{constraints.minWidth.value_or(0), constraints.minHeight.value_or(0)}, scale);
  // Widened to 64 bits so that the subtractions cannot overflow; the room may be negative when the
  // frame is larger than the work area.
  const std::int64_t roomWidth = std::int64_t{workArea.width} - frame.width;
  const std::int64_t roomHeight = std::int64_t{workArea.height} - frame.top - frame.bottom;
  // A side of 1200 in a room of 1000 becomes 1000, but with a minimum of 1100 it becomes 1100 and
  // sticks out of the work area.
  auto fit = [](std::uint32_t side, std::int64_t room, std::uint32_t minimum) {
    if (room < 0) room = 0;
    const std::int64_t fitted = std::min<std::int64_t>(side, room);
    return static_cast<std::uint32_t>(std::max<std::int64_t>(fitted, minimum));
  };
  return {fit(wanted.width, roomWidth, smallest.width),
          fit(wanted.height, roomHeight, smallest.height)};
}

PhysicalPosition centredPosition(const PhysicalRect& workArea, PhysicalSize client,
                                 FrameSize frame) {
  // Signed copies keep the arithmetic below signed: a window wider than the work area must give a
  // negative offset, not a wrapped one.
  const auto clientWidth = static_cast<std::int32_t>(client.width);
  const auto clientHeight = static_cast<std::int32_t>(client.height);
  const std::int32_t x = (workArea.width - clientWidth - frame.width) / 2 + workArea.x;
  std::int32_t y = (workArea.height - (clientHeight + frame.top)) / 2 + workArea.y;
  // The centring leaves the bottom border out; a window that fills the work area would then
  // hang below it by half a border, and window managers push such a window back up. It is
  // lifted at once instead, but never above the work area.
  const std::int32_t lowest =
      workArea.y + workArea.height - (clientHeight + frame.top + frame.bottom);
  // With a work area 1040 high at y 0, a client height of 1000, a top of 30 and a bottom of 8,
  // centring gives y = 5 and the lowest fit is 2, so y becomes 2. A window too tall even without
  // its bottom border is already above the work area and keeps its centred y.
  if (y > lowest && y >= workArea.y) y = std::max(lowest, workArea.y);
  return {x, y};
}

std::optional<std::size_t> monitorHolding(std::span<const MonitorArea> monitors,
                                          LogicalPosition position) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const auto& m = monitors[i];
    const double x = position.x * m.scale;
    const double y = position.y * m.scale;
    const auto& b = m.bounds;
    // The right and bottom edges are exclusive, so a point on the seam between two monitors
    // belongs to the one that starts there, unless an earlier monitor's range also covers it.
    const bool xInside = x >= b.x - m.resizeBorder && x < b.x + b.width;
    const bool yInside = y >= b.y && y < b.y + b.height;
    if (xInside && yInside) return i;
  }
  return std::nullopt;
}

std::optional<LogicalPosition> centredPlacement(const PhysicalRect& workArea, double scale,
                                                LogicalSize configured,
                                                const SizeConstraints& constraints, FrameSize frame,
                                                std::span<const MonitorArea> monitors) {
  const PhysicalSize client = fittedClientSize(configured, constraints, scale, workArea, frame);
  const PhysicalPosition physical = centredPosition(workArea, client, frame);
  const LogicalPosition logical{toLogical(physical.x, scale), toLogical(physical.y, scale)};
  // The position was made logical at the work area's scale but is tested at each monitor's own, so
  // with mixed scales it can miss the monitor it was computed for.
  if (!monitorHolding(monitors, logical)) return std::nullopt;
  return logical;
}

}  // namespace marovel
