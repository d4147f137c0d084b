/*
 * Allows automation on a web context and answers a client's request for a view with one that
 * already exists. The constructor connects onStarted, which names the browser to the session and
 * then connects onCreateWebView for it.
 */
#include "gtk/automation_hand_over.h"

#include <utility>

namespace marovel {

// `view` is called only when a client asks, because BrowserView builds this object in makeContext,
// while its view_ is still null.
AutomationHandOver::AutomationHandOver(WebKitWebContext* context, AutomationIdentity identity,
                                       std::function<WebKitWebView*()> view)
    : identity_(std::move(identity)), view_(std::move(view)) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  started_ = SignalConnection(
      context, g_signal_connect(context, "automation-started", G_CALLBACK(onStarted), this));
}

void AutomationHandOver::onStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                   gpointer self) {
  auto* handOver = static_cast<AutomationHandOver*>(self);
  // Clients match the session's browser by this name and version.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, handOver->identity_.name.c_str());
  webkit_application_info_set_version(info, handOver->identity_.major, handOver->identity_.minor,
                                      handOver->identity_.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  handOver->createWebView_ = SignalConnection(
      session, g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), handOver));
}

WebKitWebView* AutomationHandOver::onCreateWebView(WebKitAutomationSession*, gpointer self) {
  // The program has one window: a client asking for another gets none.
  auto* handOver = static_cast<AutomationHandOver*>(self);
  if (handOver->handedOver_) return nullptr;
  // Never reset, so a later session gets null too.
  handOver->handedOver_ = true;
  // WebKit expects a view built with is-controlled-by-automation, which makeView sets when
  // automation is configured.
  return handOver->view_();
}

}  // namespace marovel
