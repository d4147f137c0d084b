#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "gtk/gobject_ptr.h"
#include "window/browser_view_options.h"

namespace marovel {

// Lets the engine's automation server drive `context`, and gives the session a WebDriver client
// starts the view the program has made for it: the client drives the window as it ships, with
// its profile, scripts and bridge. Made before any view of the context exists.
class AutomationHandOver {
 public:
  AutomationHandOver(WebKitWebContext* context, AutomationIdentity identity,
                     std::function<WebKitWebView*()> view);
  AutomationHandOver(const AutomationHandOver&) = delete;
  AutomationHandOver& operator=(const AutomationHandOver&) = delete;

 private:
  static void onStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer self);

  AutomationIdentity identity_;
  std::function<WebKitWebView*()> view_;
  bool handedOver_ = false;
  SignalConnection started_;
  SignalConnection createWebView_;
};

}  // namespace marovel
