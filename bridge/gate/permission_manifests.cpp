/*
 * Builds the permission manifests: for each built-in module, an allow rule and a deny rule per
 * command plus a stored default set, and beside them a `core` manifest that names the modules'
 * default sets. Module names and commands come from the module command lists, while the default
 * sets are a literal table here. The two are tied by identifiers such as `allow-title`, and
 * nothing here checks that a name in a set has a rule.
 */
#include "bridge/gate/permission_manifests.h"

#include <algorithm>
#include <string_view>

#include "bridge/modules/module_commands.h"

namespace marovel {
namespace {

constexpr std::string_view kCoreKey = "core";
// A module's key is this prefix plus its name, so `window` is stored under `core:window`.
constexpr std::string_view kKeyPrefix = "core:";

// Default sets in their stored order; the order is part of the shipped data.
const std::map<std::string, std::vector<std::string>>& defaultSetEntries() {
  // Built on the first call and shared by later ones. The `core` row holds set names with a
  // manifest key in front, the other rows bare rule identifiers. A command left out of its row,
  // such as `close` of `core:window`, still gets its rules but is not part of the default.
  static const std::map<std::string, std::vector<std::string>> kEntries = {
      {"core",
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
        "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
        "core:tray:default"}},
      {"core:app",
       {"allow-version", "allow-name", "allow-shell-version", "allow-identifier",
        "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
        "allow-supports-multiple-windows"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:image",
       {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
      {"core:menu",
       {"allow-new",
        "allow-append",
        "allow-prepend",
        "allow-insert",
        "allow-remove",
        "allow-remove-at",
        "allow-items",
        "allow-get",
        "allow-popup",
        "allow-create-default",
        "allow-set-as-app-menu",
        "allow-set-as-window-menu",
        "allow-text",
        "allow-set-text",
        "allow-is-enabled",
        "allow-set-enabled",
        "allow-set-accelerator",
        "allow-set-as-windows-menu-for-nsapp",
        "allow-set-as-help-menu-for-nsapp",
        "allow-is-checked",
        "allow-set-checked",
        "allow-set-icon"}},
      {"core:path",
       {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
        "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
      {"core:resources", {"allow-close"}},
      {"core:tray",
       {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
        "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
        "allow-set-icon-as-template", "allow-set-icon-with-as-template",
        "allow-set-show-menu-on-left-click"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
        "allow-internal-toggle-devtools"}},
      {"core:window", {"allow-get-all-windows",    "allow-scale-factor",
                       "allow-inner-position",     "allow-outer-position",
                       "allow-inner-size",         "allow-outer-size",
                       "allow-is-fullscreen",      "allow-is-minimized",
                       "allow-is-maximized",       "allow-is-focused",
                       "allow-is-decorated",       "allow-is-resizable",
                       "allow-is-maximizable",     "allow-is-minimizable",
                       "allow-is-closable",        "allow-is-visible",
                       "allow-is-enabled",         "allow-title",
                       "allow-current-monitor",    "allow-primary-monitor",
                       "allow-monitor-from-point", "allow-available-monitors",
                       "allow-cursor-position",    "allow-theme",
                       "allow-is-always-on-top",   "allow-activity-name",
                       "allow-scene-identifier",   "allow-internal-toggle-maximize"}},
  };
  return kEntries;
}

std::string kebabCase(std::string_view command) {
  std::string name(command);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

PermissionGroup defaultSetOf(const std::string& key) {
  // `at` throws std::out_of_range for a key without a row, so a new built-in module needs a row
  // above, even an empty one, before the manifests can be built.
  return PermissionGroup{"default", "", defaultSetEntries().at(key)};
}

// Example: `set_title` yields `allow-set-title` with `set_title` in its allow list, and
// `deny-set-title` with it in its deny list. The lists keep the command's own spelling; the
// identifiers alone use hyphens.
std::map<std::string, PermissionRule> rulesFor(std::string_view module) {
  std::map<std::string, PermissionRule> rules;
  for (const auto& command : commandsOf(module)) {
    PermissionRule allow{allowIdentifier(command), {command}, {}};
    PermissionRule deny{denyIdentifier(command), {}, {command}};
    // The key is copied from the rule before the rule itself moves into the map. emplace keeps the
    // first of two equal identifiers, so commands differing just in `_` and `-` would share one
    // rule.
    rules.emplace(allow.identifier, std::move(allow));
    rules.emplace(deny.identifier, std::move(deny));
  }
  return rules;
}

}  // namespace

std::string allowIdentifier(std::string_view command) { return "allow-" + kebabCase(command); }

std::string denyIdentifier(std::string_view command) { return "deny-" + kebabCase(command); }

PermissionManifests shippedPermissionManifests() {
  PermissionManifests manifests;
  // `core` gets no rules of its own, just the list of other sets.
  manifests.emplace(kCoreKey, PermissionManifest{defaultSetOf(std::string(kCoreKey)), {}, {}, {}});
  for (const auto& module : builtInModuleNames()) {
    std::string key = std::string(kKeyPrefix) + module;
    manifests.emplace(key, PermissionManifest{defaultSetOf(key), rulesFor(module), {}, {}});
  }
  return manifests;
}

}  // namespace marovel
