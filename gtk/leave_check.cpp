#include "gtk/leave_check.h"

#include <utility>

namespace marovel {
namespace {

// Long enough for handlers that save a draft first; a page that takes longer is treated as hung.
constexpr guint kAnswerWaitMs = 3000;

}  // namespace

LeaveCheck::LeaveCheck(WebKitWebView* view) : view_(view) {
  g_signal_connect(view_, "script-dialog", G_CALLBACK(onScriptDialog), this);
}

LeaveCheck::~LeaveCheck() {
  stopWaiting();
  g_signal_handlers_disconnect_by_data(view_, this);
}

void LeaveCheck::ask(std::function<void()> leave) {
  if (!webkit_web_view_get_is_web_process_responsive(view_)) {
    leave_ = {};
    stopWaiting();
    leave();
    return;
  }
  leave_ = std::move(leave);
  stopWaiting();
  deadline_ = g_timeout_add(kAnswerWaitMs, onSilence, this);
  webkit_web_view_try_close(view_);
}

bool LeaveCheck::answered() {
  if (!leave_) return false;
  stopWaiting();
  std::exchange(leave_, {})();
  return true;
}

void LeaveCheck::forget() {
  stopWaiting();
  leave_ = {};
}

void LeaveCheck::stopWaiting() {
  if (deadline_ != 0) g_source_remove(deadline_);
  deadline_ = 0;
}

gboolean LeaveCheck::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  auto* check = static_cast<LeaveCheck*>(self);
  // The page asks its user now, and the user takes as long as they like: no deadline applies.
  if (check->leave_ &&
      webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    check->stopWaiting();
  }
  return FALSE;  // the engine shows its own dialog
}

gboolean LeaveCheck::onSilence(gpointer self) {
  auto* check = static_cast<LeaveCheck*>(self);
  check->deadline_ = 0;
  if (check->leave_) std::exchange(check->leave_, {})();
  return G_SOURCE_REMOVE;
}

}  // namespace marovel
