/*
 * Turns GTK's drag signals on a widget into enter, over, drop and leave events for the sink. The
 * first motion of a drag requests the URI list, and DragEnter goes out only when onData receives
 * it; a drop requests the list again and DragDrop follows the same way. Because a GTK leave may be
 * a mere crossing or the prelude to a drop, onLeave postpones its verdict to an idle callback that
 * a new motion cancels. A drag without a URI list is left to the widget's other handlers.
 */
#include "gtk/file_drop_target.h"

namespace marovel {
namespace {

GdkAtom uriListAtom() { return gdk_atom_intern_static_string("text/uri-list"); }

}  // namespace

std::vector<std::string> localPathsFromUris(char** uris) {
  std::vector<std::string> paths;
  for (char** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
    g_autofree gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (path != nullptr) paths.emplace_back(path);
  }
  return paths;
}

// The widget is held by a plain pointer without a reference, so it must outlive this object.
FileDropTarget::FileDropTarget(GtkWidget* widget, Sink sink)
    : widget_(widget), sink_(std::move(sink)) {
  g_signal_connect(widget_, "drag-motion", G_CALLBACK(onMotion), this);
  g_signal_connect(widget_, "drag-leave", G_CALLBACK(onLeave), this);
  g_signal_connect(widget_, "drag-drop", G_CALLBACK(onDrop), this);
  g_signal_connect(widget_, "drag-data-received", G_CALLBACK(onData), this);
}

FileDropTarget::~FileDropTarget() {
  // The idle callback carries a pointer to this object and must not fire after it has gone.
  if (pendingLeave_ != 0) g_source_remove(pendingLeave_);
  g_signal_handlers_disconnect_by_data(widget_, this);
}

bool FileDropTarget::carriesUriList(GdkDragContext* context) const {
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uriListAtom()) return true;
  }
  return false;
}

// GTK reports logical pixels; at scale factor 2 the point (100, 40) becomes (200, 80).
PhysicalPoint FileDropTarget::physical(int x, int y) const {
  const double scale = gtk_widget_get_scale_factor(widget_);
  return {x * scale, y * scale};
}

// Leaves pendingLeave_ and context_ alone: the first is cleared where its source ends, the second
// is what onMotion compares to recognise a new drag.
void FileDropTarget::reset() { entered_ = awaitingEnterData_ = dropping_ = carriesFiles_ = false; }

gboolean FileDropTarget::onMotion(GtkWidget* widget, GdkDragContext* context, int x, int y,
                                  guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (!target->carriesUriList(context)) return FALSE;  // the page's own drag handling
  if (context != target->context_) {
    // A new drag: whatever the last one left behind (a drop whose data never came) is over.
    target->reset();
    target->context_ = context;
  }
  if (target->pendingLeave_ != 0) {  // GTK leaves and re-enters on every widget crossing
    g_source_remove(target->pendingLeave_);
    target->pendingLeave_ = 0;
  }
  // Stored even while the list is still on its way, so that DragEnter carries the latest position
  // when onData sends it.
  target->lastPosition_ = target->physical(x, y);
  if (!target->entered_) {
    target->entered_ = true;
    target->awaitingEnterData_ = true;
    gtk_drag_get_data(widget, context, uriListAtom(), time);
  } else if (target->carriesFiles_ && !target->awaitingEnterData_) {
    target->sink_(window_events::DragOver{target->lastPosition_});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void FileDropTarget::onLeave(GtkWidget*, GdkDragContext* context, guint, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (!target->entered_ || !target->carriesUriList(context)) return;
  // GTK sends a leave just before every drop; only a leave with no drop after it counts.
  if (target->pendingLeave_ == 0) target->pendingLeave_ = g_idle_add(onLeaveSettled, self);
}

// If a drop came in the meantime, the state has to survive until its data arrives, so nothing is
// reset. If that data has already been handled, carriesFiles_ is false again and no DragLeave
// follows the DragDrop.
gboolean FileDropTarget::onLeaveSettled(gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  target->pendingLeave_ = 0;
  if (target->dropping_) return G_SOURCE_REMOVE;
  if (target->carriesFiles_) target->sink_(window_events::DragLeave{});
  target->reset();
  return G_SOURCE_REMOVE;
}

gboolean FileDropTarget::onDrop(GtkWidget* widget, GdkDragContext* context, int x, int y,
                                guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (!target->carriesUriList(context)) return FALSE;
  target->dropping_ = true;
  target->lastPosition_ = target->physical(x, y);
  gtk_drag_get_data(widget, context, uriListAtom(), time);
  return TRUE;
}

void FileDropTarget::onData(GtkWidget* widget, GdkDragContext* context, int, int,
                            GtkSelectionData* data, guint, guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  // Data nobody here asked for passes on to the widget's other handlers.
  if (!target->awaitingEnterData_ && !target->dropping_) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");  // the data is ours, not the page's
  g_auto(GStrv) uris = gtk_selection_data_get_uris(data);
  const auto paths = localPathsFromUris(uris);
  // When the drop overtakes the first request, both flags are set and one delivery sends DragEnter
  // and then DragDrop, so the sink still hears them in order.
  if (target->awaitingEnterData_) {
    target->awaitingEnterData_ = false;
    target->carriesFiles_ = !paths.empty();
    if (target->carriesFiles_)
      target->sink_(window_events::DragEnter{paths, target->lastPosition_});
  }
  if (target->dropping_) {
    if (target->carriesFiles_ && !paths.empty()) {
      target->sink_(window_events::DragDrop{paths, target->lastPosition_});
    }
    // Tells the source that the drop is over; the FALSE keeps it from deleting the dragged files,
    // as only a copy was offered.
    gtk_drag_finish(context, TRUE, FALSE, time);
    target->reset();
  }
}

}  // namespace marovel
