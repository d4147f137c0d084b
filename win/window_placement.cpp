/*
 * Turns window settings and the system's screen data into the position and size a window is
 * created with, in physical pixels. currentScreenLayout takes a snapshot of monitors, scales and
 * frame sizes; initialPlacement works from that snapshot and reaches the system only through the
 * `grow` function it is given. DPI functions are looked up at run time, each with a fallback for
 * systems that lack them.
 */
#include "win/window_placement.h"

#include "win/windows_api.h"

// These assume windows.h before them.
#include <shellscalingapi.h>

#include <cmath>

namespace marovel {
namespace {

constexpr double kBaseDpi = 96.0;

template <typename Function>
Function userFunction(const char* name) {
  // Null when user32.dll has no such export, so callers test the pointer before use.
  // GetModuleHandleW adds no reference.
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

template <typename Function>
Function shcoreFunction(const char* name) {
  // Searched for in the system directory alone, and never freed, because callers keep the function
  // pointers in statics.
  static HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (shcore == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(shcore, name)));
}

UINT monitorDpi(HMONITOR monitor) {
  using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  static const auto getDpi = shcoreFunction<GetDpiForMonitorFunction>("GetDpiForMonitor");
  UINT x = 0;
  UINT y = 0;
  // Both a failed call and a zero DPI fall through to 96, so scales derived from this are never
  // zero.
  if (getDpi != nullptr && SUCCEEDED(getDpi(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x != 0) {
    return x;
  }
  return static_cast<UINT>(kBaseDpi);
}

int systemMetric(int index, UINT dpi) {
  using ForDpi = int(WINAPI*)(int, UINT);
  static const auto forDpi = userFunction<ForDpi>("GetSystemMetricsForDpi");
  // The fallback ignores `dpi`.
  return forDpi != nullptr ? forDpi(index, dpi) : GetSystemMetrics(index);
}

PhysicalRect physicalRect(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

FrameSize overlappedFrame() {
  // Growing an empty client rectangle leaves just the frame: {-8, -31, 8, 8} gives width 16, top
  // 31, bottom 8.
  RECT rect{0, 0, 0, 0};
  if (AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE) == FALSE) return {};
  return {rect.right - rect.left, -rect.top, rect.bottom};
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM layout) {
  auto& screens = *reinterpret_cast<ScreenLayout*>(layout);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // TRUE continues the enumeration, so an unreadable monitor is left out of both lists and their
  // indices still match.
  if (GetMonitorInfoW(monitor, &info) == FALSE) return TRUE;
  const UINT dpi = monitorDpi(monitor);
  MonitorArea area;
  area.bounds = physicalRect(info.rcMonitor);
  // 144 DPI gives a scale of 1.5.
  area.scale = dpi / kBaseDpi;
  area.resizeBorder = systemMetric(SM_CXFRAME, dpi) + systemMetric(SM_CXPADDEDBORDER, dpi);
  screens.monitors.push_back(area);
  screens.workAreas.push_back(physicalRect(info.rcWork));
  return TRUE;
}

}  // namespace

ScreenLayout currentScreenLayout() {
  ScreenLayout screens;
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  screens.primaryScale = monitorDpi(primary) / kBaseDpi;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(primary, &info) != FALSE) {
    // An empty work area (no taskbar yet, say) leaves the monitor's bounds.
    const RECT& work = IsRectEmpty(&info.rcWork) ? info.rcMonitor : info.rcWork;
    screens.primaryWorkArea = physicalRect(work);
  }
  screens.overlappedFrame = overlappedFrame();
  // The enumeration finishes before the call returns, so handing the callback a pointer to a local
  // is sound.
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&screens));
  return screens;
}

PhysicalSize growByFrame(PhysicalSize client, const WindowStyles& styles, UINT dpi) {
  using ForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto forDpi = userFunction<ForDpi>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, static_cast<LONG>(client.width), static_cast<LONG>(client.height)};
  const BOOL grown = forDpi != nullptr
                         ? forDpi(&rect, styles.style, FALSE, styles.extended, dpi)
                         : AdjustWindowRectEx(&rect, styles.style, FALSE, styles.extended);
  // On failure the window gets the client size without a frame.
  if (grown == FALSE) return client;
  return {static_cast<std::uint32_t>(rect.right - rect.left),
          static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

UINT windowDpi(HWND window) {
  using ForWindow = UINT(WINAPI*)(HWND);
  static const auto forWindow = userFunction<ForWindow>("GetDpiForWindow");
  if (forWindow != nullptr) {
    if (const UINT dpi = forWindow(window); dpi != 0) return dpi;
  }
  return monitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

WindowPlacement initialPlacement(const WindowSettings& settings, const ScreenLayout& screens,
                                 const WindowStyles& styles, FrameGrowth grow) {
  const LogicalSize configured{settings.width, settings.height};
  const SizeConstraints constraints{settings.minWidth, settings.minHeight, settings.maxWidth,
                                    settings.maxHeight};
  const FrameSize frame = settings.decorations ? screens.overlappedFrame : FrameSize{};
  std::optional<LogicalPosition> spot;
  // Both coordinates are needed; a lone x or y is ignored, and the window is centred or left to
  // the system. A full pair wins over `center`.
  if (settings.x && settings.y) {
    spot = LogicalPosition{*settings.x, *settings.y};
  } else if (settings.center) {
    spot = centredPlacement(screens.primaryWorkArea, screens.primaryScale, configured, constraints,
                            frame, screens.monitors);
  }
  // The index found here is used for both `monitors` and `workAreas`, which therefore must stay
  // parallel.
  const auto holding = spot ? monitorHolding(screens.monitors, *spot) : std::nullopt;

  WindowPlacement placement;
  PhysicalRect workArea = screens.primaryWorkArea;
  placement.scale = screens.primaryScale;
  // A spot on no monitor is dropped: `position` stays empty and the primary monitor's scale and
  // work area apply.
  if (holding) {
    placement.scale = screens.monitors[*holding].scale;
    workArea = screens.workAreas[*holding];
    // Logical 33 at scale 1.5 is 49.5, which lround takes to 50; halves round away from zero, on
    // negative coordinates too.
    placement.position =
        PhysicalPosition{static_cast<std::int32_t>(std::lround(spot->x * placement.scale)),
                         static_cast<std::int32_t>(std::lround(spot->y * placement.scale))};
  }
  // Only a window centred by its settings is shrunk to the work area; one with explicit
  // coordinates keeps its clamped size even if it reaches past the screen.
  placement.clientSize =
      settings.center && !(settings.x && settings.y)
          ? fittedClientSize(configured, constraints, placement.scale, workArea, frame)
          : clampedClientSize(configured, constraints, placement.scale);
  // `grow` takes a DPI, so the scale is turned back: 1.25 becomes 120.
  placement.outerSize = settings.decorations ? grow(placement.clientSize, styles,
                                                    static_cast<UINT>(placement.scale * kBaseDpi))
                                             : placement.clientSize;
  return placement;
}

}  // namespace marovel
