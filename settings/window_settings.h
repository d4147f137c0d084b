#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/pixels.h"
#include "base/theme.h"
#include "base/url.h"

namespace marovel {

// The shell's own name. A window whose settings give no title is called after it.
inline constexpr std::string_view kShellName = "Shell";
inline constexpr std::string_view kDefaultWindowTitle = "Shell App";

// A page of the application itself, named by its path relative to the frontend address.
struct ApplicationPath {
  std::string path;
};

// A window's first page: an application-relative path, or an absolute address that is opened as
// it stands.
using WindowUrl = std::variant<ApplicationPath, Url>;

// Margin kept between the window and the edges of its monitor.
struct OverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Keep the window inside its monitor: a flag, or a margin to keep free around it.
using PreventOverflow = std::variant<bool, OverflowMargin>;

// The ordinary title bar, or one the page draws under (transparent or overlay).
enum class TitleBarStyle { Visible, Transparent, Overlay };

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;

  bool operator==(const Color&) const = default;
};

enum class WindowEffectState { FollowsWindowActiveState, Active, Inactive };

// Platform backdrop effects behind a transparent window.
struct WindowEffects {
  std::vector<std::string> effects;  // effect names, applied in order
  std::optional<WindowEffectState> state;
  std::optional<double> radius;
  std::optional<Color> color;
};

enum class BackgroundThrottling { Disabled, Suspend, Throttle };

enum class ScrollBarStyle { Default, FluentOverlay };

using DataStoreIdentifier = std::array<std::uint8_t, 16>;

// The settings of one window and its browser view. Members are declared in the documented key
// order, which is also the element order of the JSON array form; each member's initialiser is
// the value the field takes when the settings do not give it.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  WindowUrl url = ApplicationPath{"index.html"};
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<PreventOverflow> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title{kDefaultWindowTitle};
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  std::optional<Theme> theme;
  TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
  std::optional<LogicalPosition> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<WindowEffects> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<Url> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<Color> backgroundColor;
  std::optional<BackgroundThrottling> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::filesystem::path> dataDirectory;
  std::optional<DataStoreIdentifier> dataStoreIdentifier;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::Default;
  std::optional<std::string> activityName;
  std::optional<std::string> createdByActivityName;
  std::optional<std::string> requestedBySceneIdentifier;
  bool generalAutofillEnabled = true;
};

}  // namespace marovel
