#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/scheme_request.h"
#include "gtk/automation_hand_over.h"
#include "gtk/desktop_notifier.h"
#include "gtk/file_drop_target.h"
#include "gtk/find_bar.h"
#include "gtk/gobject_ptr.h"
#include "gtk/leave_check.h"
#include "gtk/load_recovery_driver.h"
#include "gtk/permission_prompter.h"
#include "gtk/site_permissions_dialog.h"
#include "gtk/view_downloads.h"
#include "window/browser_keys.h"
#include "window/window_event.h"
#include "window/window_plan.h"

namespace marovel {

class MainWindow;

// A WebKitGTK view filling a window, with its own web context and profile.
class BrowserView {
 public:
  // File drags over the view, reported as events of the window that holds it.
  using DragSink = std::function<void(const WindowEvent&)>;

  // Builds the view of `plan` inside `window` and starts loading its start address.
  static Result<std::unique_ptr<BrowserView>> create(MainWindow& window, WindowPlan plan,
                                                     DragSink drags);
  BrowserView(MainWindow& window, WindowPlan plan, DragSink drags);
  ~BrowserView();
  BrowserView(const BrowserView&) = delete;
  BrowserView& operator=(const BrowserView&) = delete;

  const std::string& label() const { return plan_.view.label; }
  // Null once the page has closed the view.
  WebKitWebView* webView() const { return view_; }
  void evaluateScript(const std::string& script);
  // Does what a browser key or mouse button asks of the view.
  void perform(BrowserAction action);
  // The page's own leave check for a close the shell let through; `leave` runs once the page
  // lets go, at once when there is no page any more.
  void askPageToLeave(std::function<void()> leave);

 private:
  // What WebKit keeps a pointer to for each registered scheme.
  struct SchemeBinding {
    BrowserView* view;
    SchemeHandler handler;
  };

  Result<void> makeContext();
  void makeView();
  void addScripts();
  void registerSchemes();
  void registerScheme(const std::string& scheme, SchemeHandler handler);
  void connectSignals();
  void holdZoomAtOneHundredPercent();
  void listenForBrowserKeys();
  bool actOnKey(const GdkEventKey& event, KeyTarget target);
  void startSpelling();
  void print();

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer handler);
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self);
  // A navigation to an address of a scheme the view does not show: the page stays, and the
  // address goes to the desktop once the user lets it. True when the decision was taken here.
  bool handOverToDesktop(WebKitPolicyDecision* decision);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
  // Before a close while downloads run: the user chooses between them and the window.
  void askAboutDownloads(const std::vector<DownloadProgress>& running, std::function<void()> leave);
  void askPageItself(std::function<void()> leave);
  void dropCloseQuestion();
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                WebKitHitTestResult*, gpointer self);
  void showSitePermissions();
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void onClose(WebKitWebView*, gpointer self);
  static void onZoomChanged(GObject* view, GParamSpec*, gpointer);
  static gboolean onPinch(GtkWidget*, GdkEvent* event, gpointer);
  static gboolean onKeyBeforePage(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean onKeyLeftByPage(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean onMouseButton(GtkWidget*, GdkEventButton* event, gpointer self);

  MainWindow& window_;  // the window the view sits in, which outlives it
  WindowPlan plan_;
  DragSink drags_;
  std::string committedUri_;  // the document that posted messages come from
  bool spellingStarted_ = false;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  WebKitWebView* view_ = nullptr;  // owned by the window it sits in
  GtkWidget* content_ = nullptr;   // the view and its find bar; owned by the window too
  std::unique_ptr<FindBar> findBar_;
  std::unique_ptr<LeaveCheck> leaveCheck_;
  std::unique_ptr<PermissionPrompter> permissions_;
  std::unique_ptr<SitePermissionsDialog> sitePermissions_;  // goes before permissions_
  GObjectPtr<GSimpleAction> sitePermissionsAction_;
  std::unique_ptr<DesktopNotifier> notifier_;
  std::vector<std::unique_ptr<SchemeBinding>> schemeBindings_;
  std::vector<std::string> viewSchemes_;  // the schemes the view shows beside the web's
  std::unique_ptr<FileDropTarget> dropTarget_;
  std::unique_ptr<LoadRecoveryDriver> recovery_;
  std::unique_ptr<AutomationHandOver> automation_;
  std::unique_ptr<ViewDownloads> downloads_;
  GObjectPtr<GtkWidget> closeQuestion_;  // while the user is asked about running downloads
  std::function<void()> afterQuestion_;
  SignalConnection scriptMessageConnection_;
};

}  // namespace marovel
