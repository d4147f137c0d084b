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

#include "app/gtk/gobject_ptr.h"
#include "app/result.h"
#include "bridge/init_script.h"
#include "window/browser_view_options.h"
#include "window/gtk/file_drop_target.h"
#include "window/scheme_request.h"
#include "window/window_event.h"

namespace marovel {

class MainWindow;

// Everything a web view is made with: its resolved options and what the shell adds to it.
struct BrowserViewSetup {
  BrowserViewOptions options;
  std::string ipcDefinitionScript;  // defines window.ipc; runs before every other script
  std::vector<InitScript> scripts;
  std::map<std::string, SchemeHandler> schemes;
};

// What the view reports. Every callback runs on the UI thread.
struct BrowserViewHooks {
  // A text posted through window.ipc by the top-level document, with that document's URL.
  std::function<void(std::string text, std::string documentUrl)> postedMessage;
  // File drags over the view, as window events of the window that holds it.
  std::function<void(const WindowEvent&)> dragEvent;
  // Asked for every top-level navigation; false keeps the view where it is.
  std::function<bool(const std::string& url)> allowNavigation;
  enum class PageLoad { Started, Finished };
  std::function<void(PageLoad, const std::string& url)> pageLoad;
};

// A WebKitGTK view filling a window, with its own web context and profile.
class BrowserView {
 public:
  static Result<std::unique_ptr<BrowserView>> create(MainWindow& window,
                                                     const BrowserViewSetup& setup,
                                                     BrowserViewHooks hooks);
  BrowserView(std::string label, BrowserViewHooks hooks);
  ~BrowserView();
  BrowserView(const BrowserView&) = delete;
  BrowserView& operator=(const BrowserView&) = delete;

  const std::string& label() const { return label_; }
  // Null once the page has closed the view.
  WebKitWebView* webView() const { return view_; }
  void evaluateScript(const std::string& script);

 private:
  Result<void> makeContext(const BrowserViewSetup& setup);
  void makeView(const BrowserViewSetup& setup);
  void addScripts(const BrowserViewSetup& setup);
  void registerSchemes(const BrowserViewSetup& setup);
  void connectSignals();
  void holdZoomAtOneHundredPercent();

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer handler);
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                              gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void onClose(WebKitWebView*, gpointer self);
  static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer);
  static gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer);
  static void onZoomChanged(GObject* view, GParamSpec*, gpointer);
  static gboolean onPinch(GtkWidget*, GdkEvent* event, gpointer);

  std::string label_;
  BrowserViewHooks hooks_;
  std::string committedUri_;  // the document that posted messages come from
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  WebKitWebView* view_ = nullptr;  // owned by the window it sits in
  std::vector<std::unique_ptr<SchemeHandler>> schemeHandlers_;
  std::unique_ptr<FileDropTarget> dropTarget_;
  SignalConnection scriptMessageConnection_;
  SignalConnection downloadConnection_;
};

}  // namespace marovel
