#include "bridge/gate/permission_manifests.h"

#include <gtest/gtest.h>

#include <set>

#include "bridge/gate/permission_data.h"
#include "bridge/modules/module_commands.h"

namespace marovel {
namespace {

const PermissionManifests& manifests() {
  static const PermissionManifests kManifests = shippedPermissionManifests();
  return kManifests;
}

TEST(PermissionManifests, TenManifestsOrderedByKey) {
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : manifests()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image",
                                            "core:menu", "core:path", "core:resources", "core:tray",
                                            "core:webview", "core:window"}));
}

TEST(PermissionManifests, EveryCommandHasOneAllowAndOneDenyRule) {
  struct Case {
    const char* key;
    const char* module;
    std::size_t commands;
    std::size_t defaultEntries;
  };
  const Case cases[] = {
      {"core:app", "app", 15, 8},        {"core:event", "event", 4, 4},
      {"core:image", "image", 5, 5},     {"core:menu", "menu", 22, 22},
      {"core:path", "path", 8, 8},       {"core:resources", "resources", 1, 1},
      {"core:tray", "tray", 12, 12},     {"core:webview", "webview", 18, 4},
      {"core:window", "window", 78, 28},
  };
  std::size_t totalRules = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto& manifest = manifests().at(c.key);
    ASSERT_EQ(commandsOf(c.module).size(), c.commands);
    EXPECT_EQ(manifest.permissions.size(), 2 * c.commands);
    EXPECT_EQ(manifest.defaultSet.permissions.size(), c.defaultEntries);
    for (const auto& command : commandsOf(c.module)) {
      SCOPED_TRACE(command);
      const auto& allow = manifest.permissions.at(allowIdentifier(command));
      EXPECT_EQ(allow.allow, std::vector<std::string>{command});
      EXPECT_TRUE(allow.deny.empty());
      const auto& deny = manifest.permissions.at(denyIdentifier(command));
      EXPECT_EQ(deny.deny, std::vector<std::string>{command});
      EXPECT_TRUE(deny.allow.empty());
    }
    for (const auto& [identifier, rule] : manifest.permissions)
      EXPECT_EQ(identifier, rule.identifier);
    totalRules += manifest.permissions.size();
  }
  EXPECT_TRUE(manifests().at("core").permissions.empty());
  EXPECT_EQ(totalRules, 326u);
}

TEST(PermissionManifests, IdentifiersUseKebabCase) {
  struct Case {
    const char* key;
    const char* identifier;
    const char* command;
  };
  const Case cases[] = {
      {"core:window", "allow-set-title", "set_title"},
      {"core:window", "deny-set-visible-on-all-workspaces", "set_visible_on_all_workspaces"},
      {"core:menu", "allow-set-as-windows-menu-for-nsapp", "set_as_windows_menu_for_nsapp"},
      {"core:app", "deny-shell-version", "shell_version"},
      {"core:resources", "allow-close", "close"},
      {"core:webview", "allow-internal-toggle-devtools", "internal_toggle_devtools"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    const auto& rule = manifests().at(c.key).permissions.at(c.identifier);
    const auto& named = rule.allow.empty() ? rule.deny : rule.allow;
    EXPECT_EQ(named, std::vector<std::string>{c.command});
  }
}

TEST(PermissionManifests, DefaultSetsKeepTheirStoredOrder) {
  struct Case {
    const char* key;
    std::size_t position;
    const char* entry;
  };
  const Case cases[] = {
      {"core", 0, "core:path:default"},
      {"core", 2, "core:window:default"},
      {"core", 8, "core:tray:default"},
      {"core:app", 0, "allow-version"},
      {"core:app", 2, "allow-shell-version"},
      {"core:app", 7, "allow-supports-multiple-windows"},
      {"core:event", 3, "allow-emit-to"},
      {"core:menu", 17, "allow-set-as-windows-menu-for-nsapp"},
      {"core:path", 0, "allow-resolve-directory"},
      {"core:tray", 11, "allow-set-show-menu-on-left-click"},
      {"core:webview", 3, "allow-internal-toggle-devtools"},
      {"core:window", 0, "allow-get-all-windows"},
      {"core:window", 27, "allow-internal-toggle-maximize"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " #" + std::to_string(c.position));
    const auto& entries = manifests().at(c.key).defaultSet.permissions;
    ASSERT_LT(c.position, entries.size());
    EXPECT_EQ(entries[c.position], c.entry);
  }
}

TEST(PermissionManifests, DefaultSetsNameOnlyExistingRules) {
  for (const auto& [key, manifest] : manifests()) {
    SCOPED_TRACE(key);
    EXPECT_EQ(manifest.defaultSet.identifier, "default");
    EXPECT_EQ(manifest.defaultSet.description, "");
    EXPECT_TRUE(manifest.sets.empty());
    EXPECT_FALSE(manifest.scopeSchema.has_value());
    if (key == "core") continue;
    std::set<std::string> distinct;
    for (const auto& entry : manifest.defaultSet.permissions) {
      EXPECT_TRUE(manifest.permissions.count(entry)) << entry;
      EXPECT_TRUE(entry.starts_with("allow-")) << entry;
      distinct.insert(entry);
    }
    EXPECT_EQ(distinct.size(), manifest.defaultSet.permissions.size());
  }
}

TEST(PermissionManifests, CoreDefaultWouldAllow92Of163Commands) {
  std::set<std::string> allowed;
  std::size_t commandCount = 0;
  for (const auto& set : manifests().at("core").defaultSet.permissions) {
    ASSERT_TRUE(set.ends_with(":default")) << set;
    const std::string key = set.substr(0, set.size() - std::string_view(":default").size());
    const auto& manifest = manifests().at(key);
    commandCount += manifest.permissions.size() / 2;
    for (const auto& identifier : manifest.defaultSet.permissions) {
      for (const auto& command : manifest.permissions.at(identifier).allow) {
        allowed.insert(key + "|" + command);
      }
    }
  }
  EXPECT_EQ(allowed.size(), 92u);
  EXPECT_EQ(commandCount, 163u);
}

TEST(ModuleCommands, UnknownModuleHasNoCommands) {
  EXPECT_TRUE(commandsOf("__SHELL_CHANNEL__").empty());
  EXPECT_TRUE(commandsOf("Window").empty());
  EXPECT_EQ(builtInModuleNames().size(), 9u);
}

TEST(PermissionData, ShippedDataGrantsNothing) {
  const auto data = makeShippedPermissionData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->manifests.size(), 10u);
  EXPECT_TRUE(data->grants.allow.empty());
  EXPECT_TRUE(data->grants.deny.empty());
  EXPECT_FALSE(data->grants.hasApplicationManifest);
}

}  // namespace
}  // namespace marovel
