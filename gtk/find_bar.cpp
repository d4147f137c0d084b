/*
 * Runs a search bar over a web view's WebKitFindController. Each edit of the field, and each
 * opening, goes through searchAfresh, which starts a count and a search side by side; the count
 * arrives later in onCounted and feeds progress_, from which the label is written. The next and
 * previous steps move both the controller and progress_, so the two must be changed together. The
 * view may go before the bar, so code that needs the controller checks it for null.
 */
#include "gtk/find_bar.h"

namespace marovel {
namespace {

// Used for both the count and the search; with different options the label would count other
// matches than the ones being stepped through. Wrapping takes the step after the last match back
// to the first.
constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

GtkWidget* iconButton(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_focus_on_click(button, FALSE);  // the keyboard stays in the field
  return button;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view, KeySink keys) : view_(view), keys_(std::move(keys)) {
  // Clears view_ when the view is destroyed first; controller() then returns null.
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  build();
  WebKitFindController* finder = controller();
  countedConnection_ = SignalConnection(
      finder, g_signal_connect(finder, "counted-matches", G_CALLBACK(onCounted), this));
}

FindBar::~FindBar() {
  if (view_ != nullptr) {
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  }
  // Its widgets go with it, and with them every handler that points here.
  gtk_widget_destroy(bar_.get());
}

void FindBar::build() {
  // A new widget has a floating reference; sinking it makes bar_ an owner, whether or not the bar
  // is ever packed into a container.
  bar_.reset(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4))));
  gtk_widget_set_name(bar_.get(), "find-bar");
  gtk_container_set_border_width(GTK_CONTAINER(bar_.get()), 4);
  field_ = gtk_search_entry_new();
  gtk_widget_set_name(field_, "find-field");
  gtk_entry_set_placeholder_text(GTK_ENTRY(field_), "Find in page");
  gtk_entry_set_width_chars(GTK_ENTRY(field_), 28);
  GtkWidget* previous = iconButton("go-up-symbolic", "Previous match (Shift+Enter)");
  GtkWidget* next = iconButton("go-down-symbolic", "Next match (Enter)");
  count_ = gtk_label_new("");
  gtk_widget_set_name(count_, "find-count");
  GtkWidget* closer = iconButton("window-close-symbolic", "Close (Esc)");
  gtk_box_pack_start(GTK_BOX(bar_.get()), field_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_.get()), previous, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_.get()), next, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_.get()), count_, FALSE, FALSE, 6);
  gtk_box_pack_end(GTK_BOX(bar_.get()), closer, FALSE, FALSE, 0);
  // The order matters: the children are made visible, the bar itself is hidden again, and only
  // then is it shut off from show_all. Set earlier, the flag would make show_all skip the bar;
  // without it, a show_all on the window would reveal the bar.
  gtk_widget_show_all(bar_.get());
  gtk_widget_hide(bar_.get());
  gtk_widget_set_no_show_all(bar_.get(), TRUE);

  // GtkSearchEntry also has a delayed "search-changed"; "changed" comes at once with each edit.
  g_signal_connect(field_, "changed", G_CALLBACK(onChanged), this);
  g_signal_connect(field_, "key-press-event", G_CALLBACK(onKey), this);
  g_signal_connect_swapped(previous, "clicked",
                           G_CALLBACK(+[](FindBar* bar) { bar->findPrevious(); }), this);
  g_signal_connect_swapped(next, "clicked", G_CALLBACK(+[](FindBar* bar) { bar->findNext(); }),
                           this);
  g_signal_connect_swapped(closer, "clicked", G_CALLBACK(+[](FindBar* bar) { bar->close(); }),
                           this);
}

WebKitFindController* FindBar::controller() const {
  return view_ != nullptr ? webkit_web_view_get_find_controller(view_) : nullptr;
}

bool FindBar::isOpen() const { return gtk_widget_get_visible(bar_.get()) != FALSE; }

void FindBar::open() {
  gtk_widget_show(bar_.get());
  gtk_widget_grab_focus(field_);
  // Text from the last time stays in the field: selected, so typing replaces it, and searched
  // again right away.
  gtk_editable_select_region(GTK_EDITABLE(field_), 0, -1);
  searchAfresh();
}

// Hides the bar before ending the search, so that isOpen() is already false when a late count
// reaches onCounted. The focus goes back to the page, if there still is one.
void FindBar::close() {
  gtk_widget_hide(bar_.get());
  if (WebKitFindController* finder = controller()) webkit_find_controller_search_finish(finder);
  progress_.restart();
  showProgress();
  if (view_ != nullptr) gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::findNext() {
  // On a closed bar the step only opens it, and the search begins from there.
  if (!isOpen()) return open();
  WebKitFindController* finder = controller();
  // Without counted matches there is nowhere to step to, and progress_ must not move on its own.
  if (finder == nullptr || progress_.matches() == 0) return;
  webkit_find_controller_search_next(finder);
  progress_.movedToNext();
  showProgress();
}

void FindBar::findPrevious() {
  if (!isOpen()) return open();
  WebKitFindController* finder = controller();
  if (finder == nullptr || progress_.matches() == 0) return;
  webkit_find_controller_search_previous(finder);
  progress_.movedToPrevious();
  showProgress();
}

void FindBar::searchAfresh() {
  progress_.restart();
  showProgress();
  WebKitFindController* finder = controller();
  if (finder == nullptr) return;
  const gchar* text = gtk_entry_get_text(GTK_ENTRY(field_));
  // An emptied field ends the search, which also takes the highlights off the page.
  if (text == nullptr || *text == '\0') {
    webkit_find_controller_search_finish(finder);
    return;
  }
  // The count comes back through "counted-matches", not as a result here. G_MAXUINT sets no
  // practical limit on the matches.
  webkit_find_controller_count_matches(finder, text, kFindOptions, G_MAXUINT);
  webkit_find_controller_search(finder, text, kFindOptions, G_MAXUINT);
}

void FindBar::showProgress() { gtk_label_set_text(GTK_LABEL(count_), progress_.label().c_str()); }

void FindBar::onChanged(GtkEditable*, gpointer self) {
  static_cast<FindBar*>(self)->searchAfresh();
}

gboolean FindBar::onKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  // TRUE keeps the key from the field. With no sink, or one that declines, the field handles it as
  // ordinary input.
  return bar->keys_ && bar->keys_(*event) ? TRUE : FALSE;
}

void FindBar::onCounted(WebKitFindController*, guint matches, gpointer self) {
  auto* bar = static_cast<FindBar*>(self);
  if (!bar->isOpen()) return;  // a count that arrives after the bar closed
  bar->progress_.counted(matches);
  bar->showProgress();
}

}  // namespace marovel
