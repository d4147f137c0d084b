/*
 * Keeps the user's allow and block answers in one ordered map keyed by origin and subject, and
 * turns that map into JSON text and back. The reader and the two remembering methods test origins
 * and schemes with the same functions, so the map holds no key that fails them. Requests and
 * permission queries go through answer(), where a missing entry means the user has not decided
 * yet. The dialog and prompt builders at the end only format what they are handed and read no
 * store.
 */
#include "window/site_permissions.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "base/url.h"
#include "bridge/wire/bounded_json.h"

namespace marovel {
namespace {

// `name` goes into the store's text, so renaming one makes fromText refuse a whole file that still
// holds the old name.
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

// Titles pair with kPermissions by index alone, so a row moved in one table must move in the
// other.
constexpr auto kTitles = std::to_array<std::string_view>(
    {"Notifications", "Location", "Camera", "Microphone", "Names of cameras and microphones",
     "Reading the clipboard", "Holding the mouse pointer"});
// Catches a missing title, but not two titles in the wrong order.
static_assert(kTitles.size() == kPermissions.size());

constexpr std::size_t kMaxOriginLength = 512;
constexpr std::size_t kMaxSchemeLength = 32;
// fromText accepts this number alone, so raising it turns away text written under the old one.
constexpr int kFormatVersion = 1;

// The search result is dereferenced unchecked, which holds only while every SitePermission value
// has a row in kPermissions.
const Named& describe(SitePermission permission) {
  return *std::find_if(kPermissions.begin(), kPermissions.end(),
                       [permission](const Named& named) { return named.permission == permission; });
}

std::optional<SitePermission> permissionNamed(std::string_view name) {
  for (const Named& named : kPermissions) {
    if (named.name == name) return named.permission;
  }
  return std::nullopt;
}

// An answer names either a permission or the scheme whose addresses it opens, never both.
Result<AnswerSubject> subjectOf(const nlohmann::json& entry) {
  const auto name = entry.find("permission");
  const auto opens = entry.find("opens");
  // The two tests are equal when both keys are absent or both are present, and either way the
  // answer is refused.
  if ((name == entry.end()) == (opens == entry.end())) {
    return Error{"an answer names neither one permission nor one scheme"};
  }
  if (opens != entry.end()) {
    // get_ref throws on a value of another type, so the string test has to come first.
    if (!opens->is_string() || !isOpenableScheme(opens->get_ref<const std::string&>())) {
      return Error{"an answer names no scheme"};
    }
    return AnswerSubject{SchemeOpening{opens->get<std::string>()}};
  }
  if (!name->is_string()) return Error{"an answer names no permission"};
  const auto permission = permissionNamed(name->get_ref<const std::string&>());
  if (!permission) return Error{"an answer names an unknown permission"};
  return AnswerSubject{*permission};
}

}  // namespace

std::string_view sitePermissionName(SitePermission permission) { return describe(permission).name; }

std::optional<SitePermission> sitePermissionNamed(std::string_view name) {
  return permissionNamed(name);
}

// Upper case is refused rather than folded, so one scheme cannot end up under two keys. Digits and
// "+-." may follow the first letter but not replace it: "3d" fails, "d3" passes.
bool isOpenableScheme(std::string_view scheme) {
  if (scheme.empty() || scheme.size() > kMaxSchemeLength) return false;
  if (scheme.front() < 'a' || scheme.front() > 'z') return false;
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

std::string answerSubjectTitle(const AnswerSubject& subject) {
  if (const auto* opening = std::get_if<SchemeOpening>(&subject)) {
    return "Open " + opening->scheme + ": links";
  }
  const auto permission = std::get<SitePermission>(subject);
  const auto at = std::find_if(kPermissions.begin(), kPermissions.end(),
                               [permission](const Named& n) { return n.permission == permission; });
  // The row's distance from the start of kPermissions picks the title: Camera is row 2, which
  // gives kTitles[2].
  return std::string(kTitles[static_cast<std::size_t>(at - kPermissions.begin())]);
}

bool isStorableOrigin(std::string_view origin) {
  if (origin.size() > kMaxOriginLength) return false;
  auto url = parseAbsoluteUrl(origin);
  // The text must equal the origin parsed from it, so an address that carries more, such as a
  // path, is refused.
  return url && url->isWeb() && !url->host.empty() && url->origin() == origin;
}

// One bad entry fails the whole text, so a caller never gets a store with part of the answers. The
// size limit is tested before any parsing, and scanJson runs before the full tree is built.
Result<SitePermissionStore> SitePermissionStore::fromText(std::string_view text) {
  if (text.empty()) return SitePermissionStore();
  if (text.size() > kMaxTextSize) return Error{"the permission file is larger than it may be"};
  const JsonScan scan = scanJson(text);
  if (scan.error) return Error{"the permission file is not JSON: " + *scan.error};
  // The store's form nests three deep: the root object, the list of answers and one answer object.
  if (!scan.topLevelObject || scan.depth > 3) {
    return Error{"the permission file is not an object of answers"};
  }
  // With exceptions off, a failed parse gives a discarded value in which find() meets no version,
  // so the next test refuses it.
  const auto root = nlohmann::json::parse(text, nullptr, false);
  const auto version = root.find("version");
  // JSON values of different types compare unequal instead of throwing, so a version written as
  // the string "1" is refused too.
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
    const auto answer = entry.find("answer");
    if (origin == entry.end() || !origin->is_string() ||
        !isStorableOrigin(origin->get_ref<const std::string&>())) {
      return Error{"an answer names no web origin"};
    }
    auto subject = subjectOf(entry);
    if (!subject) return subject.error();
    if (answer == entry.end() || (*answer != "allow" && *answer != "block")) {
      return Error{"an answer is neither allow nor block"};
    }
    // Assigning by key lets a later entry replace an earlier one: allow, then block, for the same
    // origin and subject leaves Block.
    store.answers_[{origin->get<std::string>(), std::move(subject).value()}] =
        *answer == "allow" ? SiteAnswer::Allow : SiteAnswer::Block;
  }
  return store;
}

// Entries come out in the map's order, so equal stores give identical text.
std::string SitePermissionStore::toText() const {
  nlohmann::json answers = nlohmann::json::array();
  for (const auto& [key, answer] : answers_) {
    nlohmann::json entry{{"origin", key.first},
                         {"answer", answer == SiteAnswer::Allow ? "allow" : "block"}};
    // Writes exactly one of the two keys, as subjectOf demands when the text is read back.
    if (const auto* opening = std::get_if<SchemeOpening>(&key.second)) {
      entry["opens"] = opening->scheme;
    } else {
      entry["permission"] = sitePermissionName(std::get<SitePermission>(key.second));
    }
    answers.push_back(std::move(entry));
  }
  return nlohmann::json{{"version", kFormatVersion}, {"answers", std::move(answers)}}.dump(1) +
         "\n";
}

std::optional<SiteAnswer> SitePermissionStore::answer(const std::string& origin,
                                                      const AnswerSubject& subject) const {
  const auto found = answers_.find({origin, subject});
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

bool SitePermissionStore::remember(const std::string& origin,
                                   const std::vector<SitePermission>& permissions,
                                   SiteAnswer answer) {
  if (!isStorableOrigin(origin)) return false;
  // Only keys the map lacks count as growth, so a full store can still change its answers. With
  // 2047 held, one known and one new permission fit; two new ones would make 2049, and nothing is
  // written.
  std::size_t added = 0;
  for (SitePermission permission : permissions) {
    if (answers_.find({origin, permission}) == answers_.end()) ++added;
  }
  if (answers_.size() + added > kMaxAnswers) return false;
  for (SitePermission permission : permissions) answers_[{origin, permission}] = answer;
  return true;
}

bool SitePermissionStore::rememberOpening(const std::string& origin, const std::string& scheme,
                                          SiteAnswer answer) {
  if (!isStorableOrigin(origin) || !isOpenableScheme(scheme)) return false;
  auto key = std::make_pair(origin, AnswerSubject{SchemeOpening{scheme}});
  // A known key passes even at the limit, since replacing its answer adds no entry.
  if (answers_.find(key) == answers_.end() && answers_.size() >= kMaxAnswers) return false;
  answers_[std::move(key)] = answer;
  return true;
}

bool SitePermissionStore::forget(const std::string& origin, const AnswerSubject& subject) {
  return answers_.erase({origin, subject}) > 0;
}

// The search starts from SitePermission{}, the zero value Notifications, so none of the origin's
// subjects sorts before it. An origin without answers ends the loop at once and gives an empty
// list.
std::vector<std::pair<AnswerSubject, SiteAnswer>> SitePermissionStore::answersOf(
    const std::string& origin) const {
  std::vector<std::pair<AnswerSubject, SiteAnswer>> given;
  // The map orders by origin first, and a variant's alternatives in their order.
  for (auto it = answers_.lower_bound({origin, AnswerSubject{SitePermission{}}});
       it != answers_.end() && it->first.first == origin; ++it) {
    given.emplace_back(it->first.second, it->second);
  }
  return given;
}

RequestDecision SitePermissionStore::decide(const std::string& origin,
                                            const std::vector<SitePermission>& permissions) const {
  // An empty request starts as not allowed, so it ends in Ask instead of passing for lack of an
  // objection.
  bool allAllowed = !permissions.empty();
  for (SitePermission permission : permissions) {
    const auto given = answer(origin, permission);
    // An empty optional equals neither answer. Camera allowed with microphone unanswered gives
    // Ask, while a blocked microphone gives Block wherever it stands in the list.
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

// Keys sort by origin first, so finding one permission takes a walk over the whole map; no origin
// comes up twice, as it has one entry per permission.
std::vector<std::string> SitePermissionStore::originsAnswering(SitePermission permission,
                                                               SiteAnswer answer) const {
  std::vector<std::string> origins;
  for (const auto& [key, given] : answers_) {
    if (isPermission(key.second, permission) && given == answer) {
      origins.push_back(key.first);
    }
  }
  return origins;
}

SitePermissionsSheet planSitePermissionsSheet(
    const std::string& origin, const std::vector<std::pair<AnswerSubject, SiteAnswer>>& answers) {
  // Values fill the fields in declaration order, with the empty braces standing for the rows, so a
  // field inserted in the struct needs its value at the same place here.
  SitePermissionsSheet sheet{"Site permissions",
                             "What " + origin + " may do",
                             {},
                             "This site has not been allowed or blocked anything.",
                             "_Reset",
                             "Pages open now keep the old answer for notifications until "
                             "Marovel Pelto starts again."};
  for (const auto& [subject, answer] : answers) {
    sheet.rows.push_back({subject, answerSubjectTitle(subject),
                          answer == SiteAnswer::Allow ? "Allowed" : "Blocked"});
  }
  return sheet;
}

std::string permissionPromptText(const std::string& origin,
                                 const std::vector<SitePermission>& permissions) {
  std::string text = origin + " wants to ";
  for (std::size_t i = 0; i < permissions.size(); ++i) {
    // The last item is joined with "and", earlier ones with a comma: three wishes read "a, b and
    // c", two read "a and b".
    if (i > 0) text += i + 1 == permissions.size() ? " and " : ", ";
    text += describe(permissions[i]).wish;
  }
  return text;
}

}  // namespace marovel
