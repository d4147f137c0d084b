#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtk/desktop_notifier.h"
#include "gtk/desktop_opener.h"
#include "gtk/gobject_ptr.h"
#include "window/download_notices.h"
#include "window/navigation_downloads.h"

namespace marovel {

// A view's downloads: saved silently into the user's download folder under names that never
// replace a file, and started without disturbing the page where the address allows it. Each
// one that ends is told on the desktop through `notifier` (saved, with Open and Show in folder,
// or not saved, with the reason); those still running after a moment show in a strip below the
// page, whose Stop button ends them.
class ViewDownloads {
 public:
  // The view's notifier, while there is one.
  using NotifierSource = std::function<DesktopNotifier*()>;

  ViewDownloads(WebKitWebView* view, WebKitWebContext* context, NotifierSource notifier);
  ~ViewDownloads();
  ViewDownloads(const ViewDownloads&) = delete;
  ViewDownloads& operator=(const ViewDownloads&) = delete;

  // The view's decide-policy handler: true when the decision was taken here.
  bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

  GtkWidget* strip() const { return strip_.get(); }
  std::vector<DownloadProgress> running() const;
  // Ends every download under way; none of them is reported as failed.
  void stopAll();

 private:
  struct Running {
    GObjectPtr<WebKitDownload> download;
    std::chrono::steady_clock::time_point started;
    std::string failure;  // why it failed, once it did
    bool stopped = false;
  };

  void buildStrip();
  void track(WebKitDownload* download);
  void failed(WebKitDownload* download, const GError* error);
  void finished(WebKitDownload* download);
  void report(const Running& ended);
  void act(const std::string& action, const std::string& file);
  void showInFolder(const std::string& file);
  void refreshStrip();
  static DownloadProgress progressOf(WebKitDownload* download);
  bool decideNavigation(WebKitNavigationPolicyDecision* decision);
  bool decideResponse(WebKitResponsePolicyDecision* decision);
  static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self);

  WebKitWebView* view_;  // the view these belong to; null once it is gone
  std::shared_ptr<NavigationDownloads> navigations_ = std::make_shared<NavigationDownloads>();
  // Navigations handed to the engine as downloads, until the engine starts them.
  std::multiset<std::string> startedAsDownloads_;
  SignalConnection startedConnection_;
  NotifierSource notifier_;
  NotificationPace pace_;
  DesktopOpener opener_;
  std::vector<Running> running_;
  GObjectPtr<GtkWidget> strip_;
  GtkWidget* text_ = nullptr;  // children of strip_
  GtkWidget* bar_ = nullptr;
  guint tick_ = 0;       // refreshes the strip while anything runs
  std::string refused_;  // the last download stopped at its start, while others run
};

}  // namespace marovel
