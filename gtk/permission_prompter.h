#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gtk/gobject_ptr.h"
#include "window/site_permissions.h"

namespace marovel {

// Answers a view's permission requests and queries from the user's remembered answers, and asks
// the user in a strip above the page ("Allow" / "Block") when there is none. A closed strip
// answers nothing: the page is refused this once and asks again next time. Answers go to `file`
// when there is one; without it they last as long as the view.
class PermissionPrompter {
 public:
  PermissionPrompter(WebKitWebView* view, WebKitWebContext* context,
                     std::optional<std::filesystem::path> file);
  ~PermissionPrompter();
  PermissionPrompter(const PermissionPrompter&) = delete;
  PermissionPrompter& operator=(const PermissionPrompter&) = delete;

  GtkWidget* widget() const { return strip_.get(); }

 private:
  struct Pending {
    GObjectPtr<WebKitPermissionRequest> request;
    std::string origin;
    std::vector<SitePermission> permissions;
  };

  void build();
  void ask(Pending pending);
  void showFirst();
  void answerFirst(std::optional<SiteAnswer> answer);
  void refuseAll();
  void remember(const Pending& pending, SiteAnswer answer);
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
  GtkWidget* text_ = nullptr;  // a child of strip_
  SignalConnection notificationsConnection_;
};

}  // namespace marovel
