#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk/gobject_ptr.h"
#include "gtk/page_notice_strip.h"
#include "gtk/sleep_watch.h"
#include "window/load_recovery.h"

namespace marovel {

// Carries out, for one web view, what the shell's load recovery decides. It reports the view's
// loads, failed loads and ended page processes, a page process that stops answering, the network
// coming back and the window getting the focus after the computer slept; it loads what each step
// names, shows the notice it names in a strip and wakes the recovery when a step asks. The engine's
// own error pages never appear: every failure it reports is the recovery's to show.
class LoadRecoveryDriver {
 public:
  // `view` and `window` may go first; the driver then does nothing more.
  LoadRecoveryDriver(WebKitWebView* view, GtkWindow* window,
                     std::shared_ptr<LoadRecovery> recovery);
  ~LoadRecoveryDriver();
  LoadRecoveryDriver(const LoadRecoveryDriver&) = delete;
  LoadRecoveryDriver& operator=(const LoadRecoveryDriver&) = delete;

  // The strip for the recovery's notices, for the view to place above the page.
  GtkWidget* noticeWidget() const { return notices_.widget(); }

 private:
  void follow(const RecoveryStep& step);
  void showNotice(NoticeChange change);
  void act(NoticeAction action);
  // Tells the recovery of a failed load, and whether the view has a page to go back to.
  void reportFailure(WebKitWebView* view, LoadFailure failure);
  void loadPending();
  void connect(gpointer instance, const char* signal, GCallback handler);

  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                               gpointer self);
  static gboolean onTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate*,
                              GTlsCertificateFlags errors, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static void onResponsiveness(GObject*, GParamSpec*, gpointer self);
  static gboolean onWake(gpointer self);
  static gboolean onLoadDue(gpointer self);

  WebKitWebView* view_;  // weak: cleared when the view is finalised
  std::shared_ptr<LoadRecovery> recovery_;
  std::vector<SignalConnection> connections_;
  PageNoticeStrip notices_;
  SleepWatch sleep_;
  guint wakeSource_ = 0;
  // What the last step asked to load, loaded once the engine's signal handlers have returned;
  // or that it asked to go back.
  std::optional<std::string> pendingLoad_;
  bool pendingBack_ = false;
  guint loadSource_ = 0;
};

}  // namespace marovel
