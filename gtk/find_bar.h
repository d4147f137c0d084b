#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "gtk/gobject_ptr.h"
#include "window/browser_keys.h"
#include "window/find_progress.h"

namespace marovel {

// The bar under a view that finds text in its page: a search field, the match count ("3 of 12")
// and buttons for the previous and next match and to close it. Searches ignore case and wrap
// around. Keys pressed in its field go to `keys`, which decides what they mean.
class FindBar {
 public:
  using KeySink = std::function<bool(const GdkEventKey&)>;

  FindBar(WebKitWebView* view, KeySink keys);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return bar_.get(); }
  bool isOpen() const;
  // Shows the bar with its text selected and the keyboard in its field.
  void open();
  // Hides the bar and the page's match highlights, and gives the keyboard back to the page.
  void close();
  // Moves to the next or previous match; nothing while there is no text to find.
  void findNext();
  void findPrevious();

 private:
  void build();
  WebKitFindController* controller() const;
  void searchAfresh();
  void showProgress();

  static void onChanged(GtkEditable*, gpointer self);
  static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static void onCounted(WebKitFindController*, guint matches, gpointer self);

  WebKitWebView* view_;  // weak: cleared when the view goes
  KeySink keys_;
  GObjectPtr<GtkWidget> bar_;
  GtkWidget* field_ = nullptr;  // children of bar_
  GtkWidget* count_ = nullptr;
  FindProgress progress_;
  SignalConnection countedConnection_;
};

}  // namespace marovel
