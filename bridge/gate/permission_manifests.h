#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace marovel {

// One named permission: the commands it allows or denies.
struct PermissionRule {
  std::string identifier;  // "allow-set-title", "deny-set-title"
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// A named list of permissions. Inside its manifest an entry is a bare rule identifier; from
// outside, a set is named with the manifest key in front ("core:window:default").
struct PermissionGroup {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // in stored order
};

// What one built-in module could be granted, and what its default set would grant.
struct PermissionManifest {
  PermissionGroup defaultSet;
  std::map<std::string, PermissionRule> permissions;  // by identifier
  std::map<std::string, PermissionGroup> sets;
  std::optional<nlohmann::json> scopeSchema;
};

// Manifest key ("core", "core:window", ...) to manifest.
using PermissionManifests = std::map<std::string, PermissionManifest>;

// The manifests of the built-in modules and of the set `core`. Nothing consults them at run
// time; they record every command each module has and what its default set would allow.
PermissionManifests shippedPermissionManifests();

// "allow-" or "deny-" in front of the command name with "_" written as "-".
std::string allowIdentifier(std::string_view command);
std::string denyIdentifier(std::string_view command);

}  // namespace marovel
