#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtk/gobject_ptr.h"
#include "gtk/sleep_watch.h"
#include "window/load_recovery.h"

namespace marovel {

// Carries out, for one web view, what the shell's load recovery decides. It reports the view's
// loads, failed loads and ended page processes, the network coming back and the window getting
// the focus after the computer slept; it loads what each step names and wakes the recovery when a
// step asks. The engine's own error pages never appear: every failure it reports is the recovery's
// to show.
class LoadRecoveryDriver {
 public:
  // `view` and `window` may go first; the driver then does nothing more.
  LoadRecoveryDriver(WebKitWebView* view, GtkWindow* window,
                     std::shared_ptr<LoadRecovery> recovery);
  ~LoadRecoveryDriver();
  LoadRecoveryDriver(const LoadRecoveryDriver&) = delete;
  LoadRecoveryDriver& operator=(const LoadRecoveryDriver&) = delete;

 private:
  void follow(const RecoveryStep& step);
  void loadPending();
  void connect(gpointer instance, const char* signal, GCallback handler);

  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                               gpointer self);
  static gboolean onTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                              GTlsCertificateFlags errors, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onWake(gpointer self);
  static gboolean onLoadDue(gpointer self);

  WebKitWebView* view_;  // weak: cleared when the view is finalised
  std::shared_ptr<LoadRecovery> recovery_;
  std::vector<SignalConnection> connections_;
  SleepWatch sleep_;
  guint wakeSource_ = 0;
  // What the last step asked to load, loaded once the engine's signal handlers have returned.
  std::optional<std::string> pendingLoad_;
  guint loadSource_ = 0;
};

}  // namespace marovel
