#include "window/site_permissions.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "base/url.h"
#include "bridge/wire/bounded_json.h"

namespace marovel {
namespace {

struct Named {
  SitePermission permission;
  std::string_view name;
  std::string_view wish;  // what the prompt says the page wants to do
};

constexpr auto kPermissions = std::to_array<Named>({
    {SitePermission::Notifications, "notifications", "show notifications"},
    {SitePermission::Geolocation, "geolocation", "know your location"},
    {SitePermission::Camera, "camera", "use your camera"},
    {SitePermission::Microphone, "microphone", "use your microphone"},
    {SitePermission::DeviceInfo, "device-info", "see your cameras and microphones"},
    {SitePermission::ClipboardRead, "clipboard-read", "read your clipboard"},
    {SitePermission::PointerLock, "pointer-lock", "hide and hold your mouse pointer"},
});

constexpr std::size_t kMaxOriginLength = 512;
constexpr int kFormatVersion = 1;

const Named& describe(SitePermission permission) {
  return *std::find_if(kPermissions.begin(), kPermissions.end(),
                       [permission](const Named& named) { return named.permission == permission; });
}

}  // namespace

std::string_view sitePermissionName(SitePermission permission) { return describe(permission).name; }

std::optional<SitePermission> sitePermissionNamed(std::string_view name) {
  for (const Named& named : kPermissions) {
    if (named.name == name) return named.permission;
  }
  return std::nullopt;
}

bool isStorableOrigin(std::string_view origin) {
  if (origin.size() > kMaxOriginLength) return false;
  auto url = parseAbsoluteUrl(origin);
  return url && url->isWeb() && !url->host.empty() && url->origin() == origin;
}

Result<SitePermissionStore> SitePermissionStore::fromText(std::string_view text) {
  if (text.empty()) return SitePermissionStore();
  if (text.size() > kMaxTextSize) return Error{"the permission file is larger than it may be"};
  const JsonScan scan = scanJson(text);
  if (scan.error) return Error{"the permission file is not JSON: " + *scan.error};
  if (!scan.topLevelObject || scan.depth > 3) {
    return Error{"the permission file is not an object of answers"};
  }
  const auto root = nlohmann::json::parse(text, nullptr, false);
  const auto version = root.find("version");
  if (version == root.end() || *version != kFormatVersion) {
    return Error{"the permission file has an unknown version"};
  }
  const auto answers = root.find("answers");
  if (answers == root.end() || !answers->is_array()) {
    return Error{"the permission file has no list of answers"};
  }
  if (answers->size() > kMaxAnswers) return Error{"the permission file holds too many answers"};
  SitePermissionStore store;
  for (const auto& entry : *answers) {
    if (!entry.is_object()) return Error{"an answer is not an object"};
    const auto origin = entry.find("origin");
    const auto name = entry.find("permission");
    const auto answer = entry.find("answer");
    if (origin == entry.end() || !origin->is_string() ||
        !isStorableOrigin(origin->get_ref<const std::string&>())) {
      return Error{"an answer names no web origin"};
    }
    if (name == entry.end() || !name->is_string()) return Error{"an answer names no permission"};
    const auto permission = sitePermissionNamed(name->get_ref<const std::string&>());
    if (!permission) return Error{"an answer names an unknown permission"};
    if (answer == entry.end() || (*answer != "allow" && *answer != "block")) {
      return Error{"an answer is neither allow nor block"};
    }
    store.answers_[{origin->get<std::string>(), *permission}] =
        *answer == "allow" ? SiteAnswer::Allow : SiteAnswer::Block;
  }
  return store;
}

std::string SitePermissionStore::toText() const {
  nlohmann::json answers = nlohmann::json::array();
  for (const auto& [key, answer] : answers_) {
    answers.push_back({{"origin", key.first},
                       {"permission", sitePermissionName(key.second)},
                       {"answer", answer == SiteAnswer::Allow ? "allow" : "block"}});
  }
  return nlohmann::json{{"version", kFormatVersion}, {"answers", std::move(answers)}}.dump(1) +
         "\n";
}

std::optional<SiteAnswer> SitePermissionStore::answer(const std::string& origin,
                                                      SitePermission permission) const {
  const auto found = answers_.find({origin, permission});
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

bool SitePermissionStore::remember(const std::string& origin,
                                   const std::vector<SitePermission>& permissions,
                                   SiteAnswer answer) {
  if (!isStorableOrigin(origin)) return false;
  std::size_t added = 0;
  for (SitePermission permission : permissions) {
    if (answers_.find({origin, permission}) == answers_.end()) ++added;
  }
  if (answers_.size() + added > kMaxAnswers) return false;
  for (SitePermission permission : permissions) answers_[{origin, permission}] = answer;
  return true;
}

RequestDecision SitePermissionStore::decide(const std::string& origin,
                                            const std::vector<SitePermission>& permissions) const {
  bool allAllowed = !permissions.empty();
  for (SitePermission permission : permissions) {
    const auto given = answer(origin, permission);
    if (given == SiteAnswer::Block) return RequestDecision::Block;
    if (given != SiteAnswer::Allow) allAllowed = false;
  }
  return allAllowed ? RequestDecision::Allow : RequestDecision::Ask;
}

PermissionState SitePermissionStore::state(const std::string& origin,
                                           SitePermission permission) const {
  const auto given = answer(origin, permission);
  if (!given) return PermissionState::Prompt;
  return *given == SiteAnswer::Allow ? PermissionState::Granted : PermissionState::Denied;
}

std::vector<std::string> SitePermissionStore::originsAnswering(SitePermission permission,
                                                               SiteAnswer answer) const {
  std::vector<std::string> origins;
  for (const auto& [key, given] : answers_) {
    if (key.second == permission && given == answer) origins.push_back(key.first);
  }
  return origins;
}

std::string permissionPromptText(const std::string& origin,
                                 const std::vector<SitePermission>& permissions) {
  std::string text = origin + " wants to ";
  for (std::size_t i = 0; i < permissions.size(); ++i) {
    if (i > 0) text += i + 1 == permissions.size() ? " and " : ", ";
    text += describe(permissions[i]).wish;
  }
  return text;
}

}  // namespace marovel
