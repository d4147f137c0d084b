/*
 * Feeds the events of one web view, its window and the network monitor to the recovery, and
 * carries out the step that comes back. Each handler translates its arguments, calls the recovery
 * and hands the resulting step to follow(), which changes the notice, replaces the wake timer and
 * notes a load. A noted load starts later, from an idle callback, and its own signals then enter
 * the same loop. The two source ids and the pending load or step back are the state shared between
 * these stages, on the main loop's thread.
 */
#include "gtk/load_recovery_driver.h"

#include <string>
#include <string_view>
#include <utility>

#include "gtk/load_failure_conversion.h"
#include "window/shell_pages.h"

namespace marovel {
namespace {

// The shell's own pages and a blank one are nothing to go back to.
bool isWorthGoingBackTo(WebKitBackForwardListItem* item) {
  // An item without an address counts as not worth it either.
  const char* uri = webkit_back_forward_list_item_get_uri(item);
  return uri != nullptr && !isShellPageAddress(uri) && std::string_view(uri) != "about:blank";
}

// The last page in the view's history, the current one included, worth going back to.
WebKitBackForwardListItem* lastPageBehind(WebKitWebView* view) {
  // Index 0 is the current item and negative ones lie behind it, until null marks the start of the
  // history. With a news page followed by a blank current page, step 0 is skipped and step -1
  // returns the news page.
  WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view);
  for (gint step = 0;; --step) {
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_nth_item(history, step);
    if (item == nullptr) return nullptr;
    if (isWorthGoingBackTo(item)) return item;
  }
}

}  // namespace

LoadRecoveryDriver::LoadRecoveryDriver(WebKitWebView* view, GtkWindow* window,
                                       std::shared_ptr<LoadRecovery> recovery)
    : view_(view),
      recovery_(std::move(recovery)),
      notices_([this](NoticeAction action) { act(action); }) {
  // GObject writes null through this pointer when the view goes, which is what the later checks of
  // view_ rely on.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  connect(view_, "load-changed", G_CALLBACK(onLoadChanged));
  connect(view_, "load-failed", G_CALLBACK(onLoadFailed));
  connect(view_, "load-failed-with-tls-errors", G_CALLBACK(onTlsErrors));
  connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated));
  connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy));
  connect(view_, "notify::is-web-process-responsive", G_CALLBACK(onResponsiveness));
  connect(window, "focus-in-event", G_CALLBACK(onFocusIn));
  // The monitor is shared by the whole process and outlives the driver, whose bare pointer it gets
  // as handler data.
  connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(onNetworkChanged));
}

LoadRecoveryDriver::~LoadRecoveryDriver() {
  // Both sources carry a bare pointer to this driver and would call into freed memory if they
  // stayed.
  if (wakeSource_ != 0) g_source_remove(wakeSource_);
  if (loadSource_ != 0) g_source_remove(loadSource_);
  connections_.clear();
  // The view holds the address of the member view_ itself, so it has to forget it before the
  // member goes. A null view_ means that the registration has already been used up.
  if (view_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
}

void LoadRecoveryDriver::connect(gpointer instance, const char* signal, GCallback handler) {
  connections_.emplace_back(instance, g_signal_connect(instance, signal, handler, this));
}

// Each step replaces the wake timer of the one before, so a step without wakeIn also cancels an
// earlier wake. The count goes to g_timeout_add as milliseconds.
void LoadRecoveryDriver::follow(const RecoveryStep& step) {
  showNotice(step.notice);
  if (wakeSource_ != 0) {
    g_source_remove(wakeSource_);
    wakeSource_ = 0;
  }
  if (step.wakeIn) {
    wakeSource_ = g_timeout_add(static_cast<guint>(step.wakeIn->count()), onWake, this);
  }
  // An address and a step back exclude each other, and the latest request wins: Address followed
  // by Back before the idle callback runs just goes back. One idle source serves however many
  // steps arrive until then.
  switch (step.load) {
    case RecoveryStep::Load::Address:
      pendingLoad_ = step.address;
      pendingBack_ = false;
      break;
    case RecoveryStep::Load::Screen:
      pendingLoad_ = std::string(kFailedLoadPageAddress);
      pendingBack_ = false;
      break;
    case RecoveryStep::Load::Back:
      pendingLoad_.reset();
      pendingBack_ = true;
      break;
    // Leaves an earlier pending load in place: Screen followed by Nothing still loads the screen.
    case RecoveryStep::Load::Nothing:
      return;
  }
  // Loads wait until the engine's handlers have returned: one started inside the handler of a
  // form's submission is taken for that submission, which the screen's form rules refuse.
  if (loadSource_ == 0) loadSource_ = g_idle_add(onLoadDue, this);
}

void LoadRecoveryDriver::showNotice(NoticeChange change) {
  switch (change) {
    case NoticeChange::Keep:
      return;
    case NoticeChange::ShowNotResponding:
      return notices_.show(pageNotice(NoticeKind::NotResponding));
    case NoticeChange::ShowReloadedAfterEnd:
      return notices_.show(pageNotice(NoticeKind::ReloadedAfterEnd));
    case NoticeChange::Clear:
      return notices_.hide();
  }
}

void LoadRecoveryDriver::act(NoticeAction action) {
  if (action != NoticeAction::Reload || view_ == nullptr) return;  // waiting needs nothing
  // A page stuck in its script takes no reload: its process goes first, and the page comes
  // back in a new one.
  webkit_web_view_terminate_web_process(view_);
  // The termination is also reported through onWebProcessTerminated, as EndedByShell rather than a
  // crash.
  follow(recovery_->reloadAsked());
}

void LoadRecoveryDriver::reportFailure(WebKitWebView* view, LoadFailure failure) {
  // Looked up at the time of the failure, so that the recovery knows whether a way back can be
  // offered.
  failure.pageToGoBackTo = lastPageBehind(view) != nullptr;
  follow(recovery_->loadFailed(failure));
}

void LoadRecoveryDriver::loadPending() {
  // The idle source removes itself on return. With its id left here, follow() would never schedule
  // another load.
  loadSource_ = 0;
  if (view_ == nullptr || (!pendingLoad_ && !pendingBack_)) return;
  // The request is cleared before it is carried out, so that a signal raised by the navigation can
  // queue a new one without losing it.
  if (std::exchange(pendingBack_, false)) {
    // The history is searched again, as it may have changed since the failure was reported; with
    // no page left, nothing is loaded.
    if (WebKitBackForwardListItem* item = lastPageBehind(view_)) {
      webkit_web_view_go_to_back_forward_list_item(view_, item);
    }
    return;
  }
  // Moved out and reset before the load starts, because a handler running during the call may set
  // pendingLoad_ anew.
  const std::string address = std::move(*pendingLoad_);
  pendingLoad_.reset();
  webkit_web_view_load_uri(view_, address.c_str());
}

gboolean LoadRecoveryDriver::onLoadDue(gpointer self) {
  static_cast<LoadRecoveryDriver*>(self)->loadPending();
  return G_SOURCE_REMOVE;
}

void LoadRecoveryDriver::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* driver = static_cast<LoadRecoveryDriver*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  const std::string address = uri != nullptr ? uri : "";
  // The start and redirect events are of no interest here. The engine sends FINISHED after a
  // failed load as well, so loadFinished() does not by itself mean success.
  if (event == WEBKIT_LOAD_COMMITTED) driver->follow(driver->recovery_->loadCommitted(address));
  if (event == WEBKIT_LOAD_FINISHED) driver->follow(driver->recovery_->loadFinished(address));
}

gboolean LoadRecoveryDriver::onLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri,
                                          GError* error, gpointer self) {
  static_cast<LoadRecoveryDriver*>(self)->reportFailure(view, loadFailureFrom(uri, error));
  return TRUE;  // the engine shows no page of its own
}

gboolean LoadRecoveryDriver::onTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate*,
                                         GTlsCertificateFlags errors, gpointer self) {
  // Handled here, so the load ends without an exception for the certificate ever being made.
  static_cast<LoadRecoveryDriver*>(self)->reportFailure(view, certificateFailureFrom(uri, errors));
  return TRUE;
}

void LoadRecoveryDriver::onWebProcessTerminated(WebKitWebView*,
                                                WebKitWebProcessTerminationReason reason,
                                                gpointer self) {
  auto* driver = static_cast<LoadRecoveryDriver*>(self);
  driver->follow(driver->recovery_->webProcessEnded(webProcessEndFrom(reason)));
}

gboolean LoadRecoveryDriver::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer self) {
  // New windows and responses are left to the other handlers of the signal.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* driver = static_cast<LoadRecoveryDriver*>(self);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const NavigationDecision decided = driver->recovery_->navigationRequested(uri ? uri : "");
  // The step is followed whether or not the navigation is allowed; a load it names still waits for
  // the idle callback, so it cannot start inside this decision.
  driver->follow(decided.step);
  if (decided.allow) return FALSE;  // the view's own rules decide the rest
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void LoadRecoveryDriver::onNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self) {
  auto* driver = static_cast<LoadRecoveryDriver*>(self);
  driver->follow(driver->recovery_->networkChanged(available != FALSE));
}

gboolean LoadRecoveryDriver::onFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  auto* driver = static_cast<LoadRecoveryDriver*>(self);
  // Focus comes and goes all day; only the first after a sleep means the user is back.
  if (driver->sleep_.sleptSinceLastLook()) {
    driver->follow(driver->recovery_->windowFocusedAfterSleep());
  }
  // Lets the toolkit go on with its own focus handling.
  return FALSE;
}

void LoadRecoveryDriver::onResponsiveness(GObject* view, GParamSpec*, gpointer self) {
  auto* driver = static_cast<LoadRecoveryDriver*>(self);
  const bool responsive =
      webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view)) != FALSE;
  driver->follow(driver->recovery_->responsivenessChanged(responsive));
}

gboolean LoadRecoveryDriver::onWake(gpointer self) {
  auto* driver = static_cast<LoadRecoveryDriver*>(self);
  // Cleared before follow(), which may store the id of a new timer here; clearing afterwards would
  // lose that id, and the destructor could not remove the timer.
  driver->wakeSource_ = 0;
  driver->follow(driver->recovery_->wake());
  return G_SOURCE_REMOVE;
}

}  // namespace marovel
