#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <set>
#include <string>

#include "gtk/gobject_ptr.h"
#include "window/navigation_downloads.h"

namespace marovel {

// A view's downloads: saved silently into the user's download folder under names that never
// replace a file, and started without disturbing the page where the address allows it.
class ViewDownloads {
 public:
  ViewDownloads(WebKitWebView* view, WebKitWebContext* context);
  ~ViewDownloads();
  ViewDownloads(const ViewDownloads&) = delete;
  ViewDownloads& operator=(const ViewDownloads&) = delete;

  // The view's decide-policy handler: true when the decision was taken here.
  bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

 private:
  bool decideNavigation(WebKitNavigationPolicyDecision* decision);
  bool decideResponse(WebKitResponsePolicyDecision* decision);
  static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);

  WebKitWebView* view_;  // the view these belong to; null once it is gone
  std::shared_ptr<NavigationDownloads> navigations_ = std::make_shared<NavigationDownloads>();
  // Navigations handed to the engine as downloads, until the engine starts them.
  std::multiset<std::string> startedAsDownloads_;
  SignalConnection startedConnection_;
};

}  // namespace marovel
