#include "window/centring.h"

#include <algorithm>

namespace marovel {
namespace {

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

PhysicalPosition centredPosition(const PhysicalRect& workArea, PhysicalSize client,
                                 FrameSize frame) {
  const auto clientWidth = static_cast<std::int32_t>(client.width);
  const auto clientHeight = static_cast<std::int32_t>(client.height);
  return {(workArea.width - clientWidth - frame.width) / 2 + workArea.x,
          (workArea.height - (clientHeight + frame.top)) / 2 + workArea.y};
}

std::optional<std::size_t> monitorHolding(std::span<const MonitorArea> monitors,
                                          LogicalPosition position) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const auto& m = monitors[i];
    const double x = position.x * m.scale;
    const double y = position.y * m.scale;
    const auto& b = m.bounds;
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
  const PhysicalSize client = clampedClientSize(configured, constraints, scale);
  const PhysicalPosition physical = centredPosition(workArea, client, frame);
  const LogicalPosition logical{toLogical(physical.x, scale), toLogical(physical.y, scale)};
  if (!monitorHolding(monitors, logical)) return std::nullopt;
  return logical;
}

}  // namespace marovel
