/*
 * Describes what can happen to a window as small structs gathered in one variant, so a receiver
 * picks the case by type. Some carry the new state, while others, such as CloseRequested, are
 * empty because their type says it all.
 */
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "base/pixels.h"
#include "window/theme_choice.h"

namespace marovel {

namespace window_events {
struct Resized {
  PhysicalSize size;
};
struct Moved {
  PhysicalPosition position;
};
struct CloseRequested {};
struct Destroyed {};
struct Focused {
  bool focused = true;
};
// The size travels with the factor, so a receiver can update both from one event.
struct ScaleFactorChanged {
  double scaleFactor = 1.0;
  PhysicalSize size;
};
struct ThemeChanged {
  Theme theme = Theme::Light;
};
// File drags over the view; positions are client coordinates in physical pixels.
struct DragEnter {
  std::vector<std::string> paths;
  PhysicalPoint position;
};
// Carries no paths; a receiver that needs them during the drag has to keep those from DragEnter.
struct DragOver {
  PhysicalPoint position;
};
struct DragDrop {
  std::vector<std::string> paths;
  PhysicalPoint position;
};
struct DragLeave {};
}  // namespace window_events

using WindowEvent =
    std::variant<window_events::Resized, window_events::Moved, window_events::CloseRequested,
                 window_events::Destroyed, window_events::Focused,
                 window_events::ScaleFactorChanged, window_events::ThemeChanged,
                 window_events::DragEnter, window_events::DragOver, window_events::DragDrop,
                 window_events::DragLeave>;

}  // namespace marovel
