#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/events/event_filter.h"
#include "window/window_event.h"

namespace marovel {

// The events the shell itself raises for pages.
namespace shell_events {
inline constexpr std::string_view kResize = "shell://resize";
inline constexpr std::string_view kMove = "shell://move";
inline constexpr std::string_view kCloseRequested = "shell://close-requested";
inline constexpr std::string_view kDestroyed = "shell://destroyed";
inline constexpr std::string_view kFocus = "shell://focus";
inline constexpr std::string_view kBlur = "shell://blur";
inline constexpr std::string_view kScaleChange = "shell://scale-change";
inline constexpr std::string_view kThemeChanged = "shell://theme-changed";
inline constexpr std::string_view kDragEnter = "shell://drag-enter";
inline constexpr std::string_view kDragOver = "shell://drag-over";
inline constexpr std::string_view kDragDrop = "shell://drag-drop";
inline constexpr std::string_view kDragLeave = "shell://drag-leave";
inline constexpr std::string_view kWindowCreated = "shell://window-created";
inline constexpr std::string_view kWebviewCreated = "shell://webview-created";
}  // namespace shell_events

// One event as the shell raises it: sizes and positions in physical pixels.
struct RaisedEvent {
  std::string name;
  nlohmann::json payload;
  EventFilter filter;
};

// What pages hear of an event of window `windowLabel`: its own events go to listeners of that
// window, file drags to anything carrying its label (the window holds its own view). Nullopt for
// what only the shell hears: a new document in the view, the view's end.
std::optional<RaisedEvent> raisedEventFor(const std::string& windowLabel, const WindowEvent& event);

// Raised to all once a window, and then its view, exist.
RaisedEvent windowCreatedEvent(const std::string& label);
RaisedEvent webviewCreatedEvent(const std::string& label);

}  // namespace marovel
