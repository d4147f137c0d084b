#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/rgba_image.h"
#include "base/url.h"
#include "resources/packaged_assets.h"
#include "settings/bundle_settings.h"
#include "settings/module_configs.h"
#include "settings/package_details.h"
#include "settings/security_settings.h"
#include "settings/window_settings.h"

namespace marovel {

// The module permission manifests and the resolved grant table.
struct PermissionData;

// Every setting of the program. Built once at start-up and only read afterwards, from any thread.
struct ApplicationSettings {
  std::string applicationName;
  std::string applicationVersion;
  std::string applicationId;  // also names the browser profile folder
  std::vector<WindowSettings> windows;
  // The base of every window's application-relative url, and the origin of the application's own
  // pages.
  std::optional<Url> frontendAddress;
  std::optional<Url> developmentAddress;
  SecuritySettings security;
  BundleSettings bundle;
  ModuleConfigs moduleSettings;
  PackageDetails package;
  std::optional<RgbaImage> defaultWindowIcon;
  std::optional<std::vector<std::uint8_t>> applicationIcon;
  PackagedAssets assets;
  // Absent: pages get no page-global API object.
  std::optional<std::vector<std::string>> globalApiScripts;
  std::shared_ptr<const PermissionData> permissionData;
  // This run is driven by a WebDriver client: the client, not the program, opens the pages.
  bool drivenByAutomation = false;
};

// The shipped settings, opening `frontendAddressText` (the service's login page, fixed when the
// program is built). Fails only when that text or a compiled-in version is malformed, which is
// a defect of the build. `permissionData` is left for start-up to attach.
Result<ApplicationSettings> makeApplicationSettings(std::string_view frontendAddressText);

}  // namespace marovel
