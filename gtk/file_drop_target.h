#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "window/window_event.h"

namespace marovel {

// Takes file drags away from the web view so a dropped file never replaces the page, and
// reports them instead: enter with the paths, over, drop with the paths, leave. Drags that
// carry no file list (plain text, say) pass through to the page untouched.
class FileDropTarget {
 public:
  using Sink = std::function<void(const WindowEvent&)>;
  FileDropTarget(GtkWidget* widget, Sink sink);
  ~FileDropTarget();
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;

 private:
  bool carriesUriList(GdkDragContext* context) const;
  PhysicalPoint physical(int x, int y) const;
  void reset();

  static gboolean onMotion(GtkWidget*, GdkDragContext*, int x, int y, guint time, gpointer self);
  static void onLeave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean onDrop(GtkWidget*, GdkDragContext*, int x, int y, guint time, gpointer self);
  static void onData(GtkWidget*, GdkDragContext*, int x, int y, GtkSelectionData* data, guint info,
                     guint time, gpointer self);
  static gboolean onLeaveSettled(gpointer self);

  GtkWidget* widget_;
  Sink sink_;
  bool entered_ = false;
  bool awaitingEnterData_ = false;
  bool dropping_ = false;
  bool carriesFiles_ = false;
  PhysicalPoint lastPosition_;
  guint pendingLeave_ = 0;
  GdkDragContext* context_ = nullptr;  // identifies the current drag; never dereferenced
};

// file:// URIs of a text/uri-list to local paths; other URIs are skipped.
std::vector<std::string> localPathsFromUris(char** uris);

}  // namespace marovel
