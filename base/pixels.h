#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace marovel {

struct LogicalSize {
  double width = 0;
  double height = 0;
};
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
};
// A point in physical pixels that need not fall on a whole pixel (pointer positions).
struct PhysicalPoint {
  double x = 0;
  double y = 0;
};
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

// logical × scale, rounded to the nearest pixel and clamped to the unsigned 32-bit range.
inline std::uint32_t toPhysical(double logical, double scale) {
  const double value = std::round(logical * scale);
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    return std::numeric_limits<std::uint32_t>::max();
  }
  return static_cast<std::uint32_t>(value);
}

inline double toLogical(double physical, double scale) { return physical / scale; }

inline PhysicalSize toPhysical(LogicalSize size, double scale) {
  return {toPhysical(size.width, scale), toPhysical(size.height, scale)};
}

}  // namespace marovel
