/*
 * Builds the program's settings from compiled-in constants and the one address the caller
 * supplies. makeApplicationSettings() checks the address and then the version, returning an Error
 * if either is malformed, before it fills a default-constructed ApplicationSettings from the
 * helpers above it. Members it does not assign keep their declared defaults.
 */
#include "settings/application_settings.h"

#include <utility>

#include "resources/default_window_icon.h"

namespace marovel {
namespace {

constexpr std::string_view kApplicationName = "Marovel Pelto";
constexpr std::string_view kApplicationVersion = "0.1.0";
constexpr std::string_view kApplicationId = "com.marovelpelto.desktop";
constexpr std::string_view kUserAgentProduct = "Mozilla/5.0 MarovelPeltoDesktop/";

WindowSettings mainWindow() {
  WindowSettings window;
  window.label = "main";
  window.url = ApplicationPath{"index.html"};  // the frontend address itself
  window.userAgent = std::string(kUserAgentProduct) + std::string(kApplicationVersion);
  window.center = true;
  window.width = 1440;
  window.height = 900;
  window.minWidth = 1024;
  window.minHeight = 640;
  window.title = std::string(kApplicationName);
  return window;
}

BundleSettings bundle() {
  BundleSettings settings;
  settings.iconFiles = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                        "icons/icon.icns", "icons/icon.ico"};
  settings.minimumMacosVersion = "10.13";
  settings.minimumIosVersion = "14.0";
  settings.browserRuntimeInstall = RuntimeInstaller::DownloadBootstrapper;
  return settings;
}

Result<PackageDetails> package() {
  // The same constant also feeds the user agent and applicationVersion as plain text; here "0.1.0"
  // must parse, giving major 0, minor 1, patch 0.
  auto version = parseSemanticVersion(kApplicationVersion);
  if (!version) return version.error();
  // The last three values land in string_view members, which own nothing, so they must stay string
  // literals or other storage that outlives the settings.
  return PackageDetails{std::string(kApplicationName), std::move(*version), "Marovel Labs",
                        "Marovel Pelto, a ship broking desk", "marovel-pelto"};
}

}  // namespace

Result<ApplicationSettings> makeApplicationSettings(std::string_view frontendAddressText) {
  auto frontendAddress = parseAbsoluteUrl(frontendAddressText);
  if (!frontendAddress) {
    return Error{"invalid frontend address \"" + std::string(frontendAddressText) +
                 "\": " + frontendAddress.error().message};
  }
  auto packageDetails = package();
  if (!packageDetails) return packageDetails.error();

  ApplicationSettings settings;
  settings.applicationName = std::string(kApplicationName);
  settings.applicationVersion = std::string(kApplicationVersion);
  settings.applicationId = std::string(kApplicationId);
  settings.windows.push_back(mainWindow());
  settings.frontendAddress = std::move(*frontendAddress);
  settings.bundle = bundle();
  settings.package = std::move(*packageDetails);
  settings.defaultWindowIcon = defaultWindowIcon();
  return settings;
}

}  // namespace marovel
