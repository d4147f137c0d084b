/*
 * Resolves the settings of a window, the application and the user's desktop into the one record a
 * browser view is created from. The first step that fails ends the whole resolution with its
 * error, so a caller gets either complete options or none. The start address comes first because
 * the page origin is derived from it; the profile folder follows and in turn decides where
 * permission answers are kept. The helpers share no state and can each be called alone.
 */
#include "window/browser_view_options.h"

#include <utility>

#include "resources/local_origin.h"
#include "window/language_tags.h"

namespace marovel {
namespace {

using OptionalPath = std::optional<std::filesystem::path>;

// The profile folder is named after the application identifier, so the identifier must be one
// plain folder name: anything else would put the profile somewhere else in the user's files.
bool isPlainFolderName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string_view::npos;
}

// The base that application paths are joined to. It is a copy of the frontend address, path
// included, or else the root of the local origin.
Result<Url> applicationBase(const std::optional<Url>& frontendAddress) {
  if (frontendAddress) return *frontendAddress;
  return parseAbsoluteUrl(std::string(kLocalOriginScheme) + "://localhost/");
}

}  // namespace

Result<Url> resolveStartAddress(const WindowUrl& url, const std::optional<Url>& frontendAddress) {
  // An absolute address returns here, before the origin check below: that check concerns
  // application paths only.
  if (const auto* address = std::get_if<Url>(&url)) return *address;
  const std::string& path = std::get<ApplicationPath>(url).path;
  auto base = applicationBase(frontendAddress);
  if (!base) return base.error();
  // Returned before any joining, because joining would change the address: a frontend address
  // ending in "/app/" would become "/app/index.html" instead of staying as configured.
  if (path == "index.html") return base;
  auto joined = resolveUrl(*base, path);
  if (!joined) {
    return Error{"cannot resolve the window url \"" + path + "\": " + joined.error().message};
  }
  // The check is made on the joined result, not on the text of the path, because a relative
  // reference can name a host of its own: "//host/page" keeps only the scheme of the base.
  if (!sameOrigin(*joined, *base)) {
    return Error{"the window url \"" + path + "\" leaves the application's origin"};
  }
  return joined;
}

std::string pageOriginOf(const Url& startAddress, bool useHttpsScheme) {
  if (startAddress.isWeb()) return startAddress.origin();
  if (startAddress.scheme == "data") return "null";
  return std::string(useHttpsScheme ? "https://" : "http://") + startAddress.scheme + ".localhost";
}

Result<std::string> browserArguments(const std::optional<std::string>& additionalBrowserArgs,
                                     const std::optional<Url>& proxyUrl, Autoplay autoplay) {
  // An empty string that is present still counts as given and yields no arguments at all. The
  // proxy address is not even parsed on this path, so a bad one passes here.
  if (additionalBrowserArgs) return *additionalBrowserArgs;
  // Each later part brings its own leading space, so the parts can be appended in any combination.
  std::string arguments = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
  if (autoplay == Autoplay::WithoutUserGesture) {
    arguments += " --autoplay-policy=no-user-gesture-required";
  }
  if (proxyUrl) {
    auto proxy = parseProxyEndpoint(*proxyUrl);
    if (!proxy) return proxy.error();
    arguments += " --proxy-server=" + proxy->address();
  }
  return arguments;
}

Result<OptionalPath> resolveProfileFolder(const OptionalPath& dataDirectory,
                                          std::string_view applicationId,
                                          const OptionalPath& userDataDirectory) {
  if (dataDirectory) {
    // An absolute directory needs no user data folder, so this case is settled before asking
    // whether one is known.
    if (dataDirectory->is_absolute()) return OptionalPath{*dataDirectory};
    if (!userDataDirectory) {
      return Error{"cannot place the relative data directory \"" + dataDirectory->string() +
                   "\": the user data folder is unknown"};
    }
    return OptionalPath{*userDataDirectory / *dataDirectory};
  }
  // Success with an empty path, not an error: the engine then uses its own default. The identifier
  // goes unchecked here, since no folder is named after it.
  if (!userDataDirectory) return OptionalPath{};
  // Must precede the join below: `/` on paths discards its left side when the right one is
  // absolute, and ".." would climb out of the user data folder.
  if (!isPlainFolderName(applicationId)) {
    return Error{"the application identifier \"" + std::string(applicationId) +
                 "\" cannot name a profile folder"};
  }
  return OptionalPath{*userDataDirectory / applicationId};
}

Result<BrowserViewOptions> resolveBrowserViewOptions(const WindowSettings& window,
                                                     const ApplicationSettings& application,
                                                     const UserEnvironment& environment) {
  auto startAddress = resolveStartAddress(window.url, application.frontendAddress);
  if (!startAddress) return startAddress.error();
  auto profileFolder = resolveProfileFolder(window.dataDirectory, application.applicationId,
                                            environment.userDataDirectory);
  if (!profileFolder) return profileFolder.error();
  // The view gets the proxy as a parsed endpoint, separate from the argument text, which is
  // dropped after its result has been checked.
  std::optional<ProxyEndpoint> proxy;
  if (window.proxyUrl) {
    auto endpoint = parseProxyEndpoint(*window.proxyUrl);
    if (!endpoint) return endpoint.error();
    proxy = std::move(*endpoint);
  }
  // This engine takes no argument text, but a proxy it could not be given is refused all the
  // same, as it would be where the engine does.
  if (auto arguments = browserArguments(window.additionalBrowserArgs, window.proxyUrl,
                                        Autoplay::WithoutUserGesture);
      !arguments) {
    return arguments.error();
  }

  // Fields not assigned below keep the defaults of the struct. Autoplay is one of them, and its
  // default agrees with the value passed to browserArguments above.
  BrowserViewOptions options;
  options.label = window.label;
  options.applicationName = application.applicationName;
  options.applicationId = application.applicationId;
  // Has to come before the next line, which moves the start address away.
  options.pageOrigin = pageOriginOf(*startAddress, window.useHttpsScheme);
  options.startAddress = std::move(*startAddress);
  options.userAgent = window.userAgent;
  options.profileFolder = std::move(*profileFolder);
  options.proxy = std::move(proxy);
  options.languages = environment.languageTags;
  // The fallback goes in before the spelling languages are derived, so they too start from a list
  // that is not empty.
  if (options.languages.empty()) options.languages.emplace_back(kFallbackLanguageTag);
  options.spellingLanguages = spellingLanguagesFromLanguageTags(options.languages);
  options.privateMode = window.incognito;
  // Reads the folder from `options`, since the local one has been moved from. Private mode leaves
  // the profile folder set and withholds only the permission file.
  if (options.profileFolder && !options.privateMode) {
    options.permissionFile = *options.profileFolder / kPermissionFileName;
  }
  if (application.drivenByAutomation) {
    const SemanticVersion& version = application.package.version;
    options.automation = AutomationIdentity{std::string(application.package.packageName),
                                            version.major, version.minor, version.patch};
  }
  options.takeFocus = window.focus;
  options.transparent = window.transparent;
  options.backgroundColor = window.backgroundColor;
  options.zoomHotkeysEnabled = window.zoomHotkeysEnabled;
  // This build ships without developer tools; the `devtools` setting cannot turn them on.
  options.developerTools = false;
  options.scriptingEnabled = !window.javascriptDisabled;
  options.shellFileDropHandling = window.dragDropEnabled;
  options.useHttpsScheme = window.useHttpsScheme;
  return options;
}

}  // namespace marovel
