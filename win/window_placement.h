#pragma once

#include <optional>
#include <vector>

#include "settings/window_settings.h"
#include "win/window_styles.h"
#include "window/centring.h"

namespace marovel {

// What the system says about its screens, as the window's placement needs it.
struct ScreenLayout {
  PhysicalRect primaryWorkArea;
  double primaryScale = 1.0;
  // The frame an overlapped window adds, at the primary monitor's DPI.
  FrameSize overlappedFrame;
  // In the system's enumeration order.
  std::vector<MonitorArea> monitors;
  std::vector<PhysicalRect> workAreas;  // the monitors' work areas, in the same order
};

// Where the window is created and how large, frame included. `position` is nullopt where the
// system is to place it (CW_USEDEFAULT).
struct WindowPlacement {
  std::optional<PhysicalPosition> position;
  PhysicalSize outerSize;
  PhysicalSize clientSize;
  double scale = 1.0;
};

// Grows a client size by the window's frame for its styles at `dpi`.
using FrameGrowth = PhysicalSize (*)(PhysicalSize client, const WindowStyles& styles, UINT dpi);

// The window's first placement: centred on the primary monitor's work area as the core
// computes it (its size fitted there), or at its configured spot; on the monitor that holds
// that spot, at that monitor's scale; elsewhere, where the system puts it, sized for the
// primary monitor.
WindowPlacement initialPlacement(const WindowSettings& settings, const ScreenLayout& screens,
                                 const WindowStyles& styles, FrameGrowth grow);

// The layout of the screens as they are now.
ScreenLayout currentScreenLayout();

// Grows by AdjustWindowRectExForDpi where the system has it, else AdjustWindowRectEx.
PhysicalSize growByFrame(PhysicalSize client, const WindowStyles& styles, UINT dpi);

// The DPI of a window (or of the monitor nearest it), 96 where the system cannot say.
UINT windowDpi(HWND window);

}  // namespace marovel
