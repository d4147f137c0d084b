#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace marovel {

// The page's own "leave this page?" check, for a window the user closes. The engine runs the
// document's beforeunload handlers, which may ask the user whether to stay, and emits the view's
// "close" once the page lets go; a page that keeps its user emits nothing.
class LeaveCheck {
 public:
  // `view` must outlive the check.
  explicit LeaveCheck(WebKitWebView* view);
  ~LeaveCheck();
  LeaveCheck(const LeaveCheck&) = delete;
  LeaveCheck& operator=(const LeaveCheck&) = delete;

  // Asks the page; `leave` runs once it lets go, possibly from within this call (a view without
  // a page process answers at once), so it must not release the view itself there and then. A page
  // whose process does not answer, or whose handlers neither finish nor ask the user in time, is
  // left all the same: a hung page must not keep the window open.
  void ask(std::function<void()> leave);
  // For the view's "close": true when that answers a check, whose `leave` has then run.
  bool answered();
  // A new document: whatever the old one kept open is over.
  void forget();

 private:
  void stopWaiting();
  static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static gboolean onSilence(gpointer self);

  WebKitWebView* view_;
  std::function<void()> leave_;
  guint deadline_ = 0;
};

}  // namespace marovel
