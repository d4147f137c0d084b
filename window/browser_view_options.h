#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/url.h"
#include "settings/application_settings.h"
#include "settings/window_settings.h"
#include "window/proxy_endpoint.h"

namespace marovel {

// What the desktop tells about the user, read by the toolkit layer before a view is made.
struct UserEnvironment {
  // The per-user data folder; absent when it cannot be read.
  std::optional<std::filesystem::path> userDataDirectory;
  // The user's interface languages as language tags, most preferred first.
  std::vector<std::string> languageTags;
};

// How the program names itself to a WebDriver client that drives it.
struct AutomationIdentity {
  std::string name;
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
};

// The file in the profile folder that keeps the user's permission answers.
inline constexpr std::string_view kPermissionFileName = "site-permissions.json";

// The options a browser view is created with, resolved from its window's settings and the
// application's. The initialisation scripts, custom schemes, hooks and the preferred colour scheme
// are not here: the bridge and the window attach them when the view is made.
struct BrowserViewOptions {
  std::string label;
  // How the page's notifications name the product, and its identifier, which names its icon.
  std::string applicationName;
  std::string applicationId;
  Url startAddress;
  // Origin of the start page; the local application origin allows it to read its replies.
  std::string pageOrigin;
  // Replaces the engine's whole user-agent string when given.
  std::optional<std::string> userAgent;
  // Absent: the engine's own default.
  std::optional<std::filesystem::path> profileFolder;
  // Where the user's answers to the pages' permission requests are kept; absent in private
  // mode and without a profile folder, when they last only as long as the view.
  std::optional<std::filesystem::path> permissionFile;
  std::optional<ProxyEndpoint> proxy;
  // Media may play with sound before the user has touched the page.
  bool autoplayWithoutUserGesture = true;
  // Never empty: kFallbackLanguageTag when the desktop names no language.
  std::vector<std::string> languages;
  // The same languages as spelling dictionaries name them ("en_GB"); spelling is checked in
  // each of them that has a dictionary installed.
  std::vector<std::string> spellingLanguages;
  bool privateMode = false;
  bool takeFocus = true;
  // What shows where the page paints nothing: transparent wins over a colour.
  bool transparent = false;
  std::optional<Color> backgroundColor;
  bool zoomHotkeysEnabled = false;  // keyboard, wheel and pinch zoom alike
  bool developerTools = false;
  bool defaultContextMenu = true;  // false: a right click shows no menu at all
  bool browserAcceleratorKeys = true;
  bool scriptingEnabled = true;
  bool swipeNavigation = false;  // touchpad swipes move in the history
  bool shellFileDropHandling = true;
  bool useHttpsScheme = false;  // custom schemes are served as https://S.localhost
  // Set when a WebDriver client drives the view: it loads no start page of its own and is
  // handed to the client's session.
  std::optional<AutomationIdentity> automation;
};

Result<BrowserViewOptions> resolveBrowserViewOptions(const WindowSettings& window,
                                                     const ApplicationSettings& application,
                                                     const UserEnvironment& environment);

// The first page of a window. An absolute address stands as it is. The application path
// "index.html" stands for the frontend address itself, unchanged; any other path is joined to it
// and must stay on its origin. Without a frontend address, paths are taken on the local
// application origin.
Result<Url> resolveStartAddress(const WindowUrl& url, const std::optional<Url>& frontendAddress);

// "scheme://host[:port]" for an http or https start address; "http://S.localhost" (https when
// `useHttpsScheme`) for one on a custom scheme S; "null" for a data address.
std::string pageOriginOf(const Url& startAddress, bool useHttpsScheme);

enum class Autoplay { RequiresUserGesture, WithoutUserGesture };

// The browser-engine argument text. `additionalBrowserArgs`, when given, replaces the default set
// entirely. A proxy whose scheme is neither http nor socks5 is "Invalid proxy url".
Result<std::string> browserArguments(const std::optional<std::string>& additionalBrowserArgs,
                                     const std::optional<Url>& proxyUrl, Autoplay autoplay);

// The profile folder: `dataDirectory` when given (a relative one inside the user data folder),
// else "<user data folder>/<applicationId>"; absent when the user data folder is unknown.
Result<std::optional<std::filesystem::path>> resolveProfileFolder(
    const std::optional<std::filesystem::path>& dataDirectory, std::string_view applicationId,
    const std::optional<std::filesystem::path>& userDataDirectory);

}  // namespace marovel
