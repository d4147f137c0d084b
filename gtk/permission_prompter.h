#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gtk/desktop_opener.h"
#include "gtk/gobject_ptr.h"
#include "window/external_opening.h"
#include "window/site_permissions.h"

namespace marovel {

// Answers a view's permission requests and queries from the user's remembered answers, and asks
// the user in a strip above the page ("Allow" / "Block") when there is none. A closed strip
// answers nothing: the page is refused this once and asks again next time. Answers go to `file`
// when there is one; without it they last as long as the view. The same strip asks before an
// address the view does not show goes to the desktop's program for it ("Open" / "Cancel"), and
// tells when nothing could open it. One question shows at a time; a page that asks in a loop
// finds the line full and is refused.
class PermissionPrompter {
 public:
  PermissionPrompter(WebKitWebView* view, WebKitWebContext* context,
                     std::optional<std::filesystem::path> file);
  ~PermissionPrompter();
  PermissionPrompter(const PermissionPrompter&) = delete;
  PermissionPrompter& operator=(const PermissionPrompter&) = delete;

  // Questions and notes waiting for the strip, the one it shows included.
  static constexpr std::size_t kMaxPending = 16;

  GtkWidget* widget() const { return strip_.get(); }

  // The page asked to go to `address`, of a `scheme` the view does not show; `userGesture` when
  // the user's click or key led to it.
  void openOnDesktop(const std::string& address, const std::string& scheme, bool userGesture);

  // The answers given to the site of the page shown, for the user to see and take back.
  std::string pageOrigin() const { return documentOrigin(); }
  std::vector<std::pair<AnswerSubject, SiteAnswer>> answersOf(const std::string& origin) const {
    return store_.answersOf(origin);
  }
  // Forgets an answer, so that the site is asked again. An error when it could not be saved.
  Result<void> forget(const std::string& origin, const AnswerSubject& subject);

 private:
  struct Opening {
    std::string address;
    std::string scheme;
    std::string programName;
  };
  // A permission request, an address to open, or, with neither, a note to read.
  struct Pending {
    GObjectPtr<WebKitPermissionRequest> request;
    std::optional<Opening> opening;
    std::string origin;
    std::vector<SitePermission> permissions;
    std::string note;
  };

  void build();
  bool ask(Pending pending);
  void tell(std::string note);
  void showFirst();
  void answerFirst(std::optional<SiteAnswer> answer);
  void settle(Pending& pending, SiteAnswer answer);
  RequestDecision decide(const Pending& pending) const;
  void refuseAll();
  void remember(const Pending& pending, SiteAnswer answer);
  void save();
  enum class Pace { Kept, Skipped };
  void launch(const Opening& opening, Pace pace);
  void initializeNotificationPermissions(WebKitWebContext* context) const;
  std::string documentOrigin() const;

  static gboolean onRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static gboolean onQuery(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer self);
  static void onResponse(GtkInfoBar*, gint response, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  WebKitWebView* view_;  // weak: cleared when the view goes
  std::optional<std::filesystem::path> file_;
  SitePermissionStore store_;
  std::deque<Pending> pending_;
  GObjectPtr<GtkWidget> strip_;
  GtkWidget* text_ = nullptr;  // children of strip_
  GtkWidget* allow_ = nullptr;
  GtkWidget* block_ = nullptr;
  WebKitWebContext* context_;  // the view's, which outlives it
  DesktopOpener opener_;
  OpeningPace pace_;
  SignalConnection notificationsConnection_;
};

}  // namespace marovel
