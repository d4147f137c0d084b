#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace marovel {

// What a page may ask the user for.
enum class SitePermission {
  Notifications,
  Geolocation,
  Camera,
  Microphone,
  DeviceInfo,  // the names of cameras and microphones
  ClipboardRead,
  PointerLock,
};

// The name the permission has in the store and in the page's permission queries
// ("notifications", "geolocation", "camera", "microphone", "device-info", "clipboard-read",
// "pointer-lock").
std::string_view sitePermissionName(SitePermission permission);
std::optional<SitePermission> sitePermissionNamed(std::string_view name);

// Opening the addresses of one scheme ("mailto") in the desktop's own program for them.
struct SchemeOpening {
  std::string scheme;  // lower case, as isOpenableScheme takes it
  auto operator<=>(const SchemeOpening&) const = default;
};

// What an answer is about.
using AnswerSubject = std::variant<SitePermission, SchemeOpening>;

inline bool isPermission(const AnswerSubject& subject, SitePermission permission) {
  const auto* held = std::get_if<SitePermission>(&subject);
  return held != nullptr && *held == permission;
}

// Whether `scheme` is a URL scheme as the store keeps one: lower case, at most 32 characters.
bool isOpenableScheme(std::string_view scheme);

// How the store's dialog names a subject: "Notifications", "Open mailto: links".
std::string answerSubjectTitle(const AnswerSubject& subject);

enum class SiteAnswer { Allow, Block };

// What the view does with a page's request.
enum class RequestDecision { Allow, Block, Ask };

// What the page's permission queries report.
enum class PermissionState { Granted, Denied, Prompt };

// The user's answers, per origin ("https://host[:port]") and subject.
class SitePermissionStore {
 public:
  // The store's file holds no more than this; a longer one is not read.
  static constexpr std::size_t kMaxTextSize = 256 * 1024;
  static constexpr std::size_t kMaxAnswers = 2048;

  // Reads the store's text. An empty text is an empty store; anything else that is not the
  // store's form, or is larger than its limits, is an error that says why.
  static Result<SitePermissionStore> fromText(std::string_view text);
  std::string toText() const;

  std::optional<SiteAnswer> answer(const std::string& origin, const AnswerSubject& subject) const;
  // Remembers `answer` for each of `permissions`. False, remembering nothing, when `origin` is
  // no web origin or the store is full.
  bool remember(const std::string& origin, const std::vector<SitePermission>& permissions,
                SiteAnswer answer);
  // The same for opening `scheme`'s addresses; false too for a scheme the store cannot keep.
  bool rememberOpening(const std::string& origin, const std::string& scheme, SiteAnswer answer);
  // Forgets one answer, so that the site is asked again. False when there was none.
  bool forget(const std::string& origin, const AnswerSubject& subject);

  // Every answer `origin` was given, permissions first, in a fixed order.
  std::vector<std::pair<AnswerSubject, SiteAnswer>> answersOf(const std::string& origin) const;

  // A request for all of `permissions` at once (a camera and a microphone, say): blocked when
  // any of them was blocked, allowed when every one was allowed, asked otherwise.
  RequestDecision decide(const std::string& origin,
                         const std::vector<SitePermission>& permissions) const;
  PermissionState state(const std::string& origin, SitePermission permission) const;

  // Every origin that gave `answer` for `permission`.
  std::vector<std::string> originsAnswering(SitePermission permission, SiteAnswer answer) const;

  std::size_t size() const { return answers_.size(); }

 private:
  std::map<std::pair<std::string, AnswerSubject>, SiteAnswer> answers_;
};

// Whether `origin` is a web origin as the store keeps it: "http(s)://host[:port]", nothing else.
bool isStorableOrigin(std::string_view origin);

// What the site permissions dialog shows for one site: a heading, and a row for each answer
// with a button that takes it back; a line in place of the rows when there is none.
struct SitePermissionsSheet {
  struct Row {
    AnswerSubject subject;
    std::string title;   // "Notifications"
    std::string answer;  // "Allowed" or "Blocked"
  };
  std::string windowTitle;
  std::string heading;
  std::vector<Row> rows;
  std::string emptyText;  // shown when there are no rows
  std::string resetLabel;
  // After notifications were reset: the engine tells a page its notification answer once, as
  // the page's process starts, so pages already open keep the old one.
  std::string notificationsResetNote;
};

SitePermissionsSheet planSitePermissionsSheet(
    const std::string& origin, const std::vector<std::pair<AnswerSubject, SiteAnswer>>& answers);

// The prompt's words: "http://127.0.0.1:8080 wants to show notifications".
std::string permissionPromptText(const std::string& origin,
                                 const std::vector<SitePermission>& permissions);

}  // namespace marovel
