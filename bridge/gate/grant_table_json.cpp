/*
 * Turns a parsed JSON value into a GrantTable, working inward from the table to its two maps, then
 * to each entry and its pattern lists. Every level checks the shape before reading it, and the
 * first error ends the parse, so a caller gets a whole table or none. Error text carries the place
 * down from the map, such as `allow plugin:event|listen`.
 */
#include "bridge/gate/grant_table_json.h"

#include <set>
#include <string>

namespace marovel {
namespace {

using nlohmann::json;

Result<void> onlyKeys(const json& object, const std::set<std::string>& allowed,
                      const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    if (allowed.count(key) == 0) return Error{where + ": unknown key `" + key + "`"};
  }
  return success();
}

// A missing key gives an empty list, which matches no label; the gate then never keeps an allow
// entry that lacks both lists.
Result<std::vector<std::string>> readPatterns(const json& entry, const char* key,
                                              const std::string& where) {
  std::vector<std::string> patterns;
  const auto found = entry.find(key);
  if (found == entry.end()) return patterns;
  if (!found->is_array()) return Error{where + ": `" + key + "` must be a list of patterns"};
  for (const auto& pattern : *found) {
    if (!pattern.is_string()) return Error{where + ": `" + key + "` must be a list of patterns"};
    patterns.push_back(pattern.get<std::string>());
  }
  return patterns;
}

Result<GrantEntry> readEntry(const json& entry, const std::string& where) {
  if (!entry.is_object()) return Error{where + ": an entry must be an object"};
  if (auto keys = onlyKeys(entry, {"remote", "windows", "webviews"}, where); !keys) {
    return keys.error();
  }
  GrantEntry grant;
  if (const auto remote = entry.find("remote"); remote != entry.end()) {
    if (!remote->is_string()) return Error{where + ": `remote` must be a URL pattern"};
    // Without `remote` the context keeps its default, Local, so one entry never covers both kinds
    // of page.
    grant.context = {PageOrigin::Kind::Remote, remote->get<std::string>()};
  }
  auto windows = readPatterns(entry, "windows", where);
  if (!windows) return windows.error();
  auto webviews = readPatterns(entry, "webviews", where);
  if (!webviews) return webviews.error();
  grant.windows = std::move(windows).value();
  grant.webviews = std::move(webviews).value();
  return grant;
}

Result<GrantMap> readMap(const json& table, const char* key) {
  GrantMap map;
  const auto found = table.find(key);
  if (found == table.end()) return map;
  if (!found->is_object()) return Error{std::string("`") + key + "` must map commands to entries"};
  for (const auto& [command, entries] : found->items()) {
    const std::string where = std::string(key) + " " + command;
    if (!entries.is_array()) return Error{where + ": the entries must be a list"};
    for (const auto& entry : entries) {
      auto grant = readEntry(entry, where);
      if (!grant) return grant.error();
      // The key is created on the first entry, so a command with an empty list ends up absent from
      // the map, the same as one never named.
      map[command].push_back(std::move(grant).value());
    }
  }
  return map;
}

}  // namespace

Result<GrantTable> grantTableFromJson(const json& value) {
  if (!value.is_object()) return Error{"a grant table must be a JSON object"};
  if (auto keys = onlyKeys(value, {"allow", "deny"}, "grant table"); !keys) return keys.error();
  auto allow = readMap(value, "allow");
  if (!allow) return allow.error();
  auto deny = readMap(value, "deny");
  if (!deny) return deny.error();
  // `hasApplicationManifest` has no JSON key and stays false in a table loaded here.
  GrantTable table;
  table.allow = std::move(allow).value();
  table.deny = std::move(deny).value();
  return table;
}

}  // namespace marovel
