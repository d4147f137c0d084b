// A plain GTK window whose title, class, size, minimum size and icon come from its arguments.
// The harness tests look at it the way the end-to-end tests look at the program, so a fault in
// the harness shows up against a window whose properties are known. It exits with status 0
// when its window is closed, and prints where each click landed. With --drag-uri it sits in the
// top-left corner as a file manager's window would, and a drag with the first button from it
// carries that URI as a file; it prints "drag-begin" and "drag-end" as the drag goes.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct ProbeOptions {
  std::string title = "Probe";
  std::string windowClass = "probe";
  int width = 640, height = 480;
  int minWidth = 0, minHeight = 0;
  std::string icon;
  std::string dragUri;
};

bool parseSize(const char* text, int& width, int& height) {
  return std::sscanf(text, "%dx%d", &width, &height) == 2;
}

bool parse(int argc, char** argv, ProbeOptions& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--title") {
      options.title = value;
    } else if (name == "--class") {
      options.windowClass = value;
    } else if (name == "--size") {
      if (!parseSize(value, options.width, options.height)) return false;
    } else if (name == "--min") {
      if (!parseSize(value, options.minWidth, options.minHeight)) return false;
    } else if (name == "--icon") {
      options.icon = value;
    } else if (name == "--drag-uri") {
      options.dragUri = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

gboolean destroyOnDelete(GtkWidget* window, GdkEvent*, gpointer) {
  gtk_widget_destroy(window);
  return TRUE;
}

// Tells the harness where a click landed, in client coordinates.
gboolean reportClick(GtkWidget*, GdkEventButton* event, gpointer) {
  std::printf("clicked %d %d\n", static_cast<int>(event->x), static_cast<int>(event->y));
  std::fflush(stdout);
  return FALSE;
}

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void offerUri(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri) {
  gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

// The whole client area becomes a source of one file, dragged with the first button.
void becomeDragSource(GtkWidget* window, std::string& uri) {
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(offerUri), uri.data());
  g_signal_connect(area, "drag-begin",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { say("drag-begin"); }),
                   nullptr);
  g_signal_connect(area, "drag-end",
                   G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { say("drag-end"); }),
                   nullptr);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  ProbeOptions options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: probe_window [--title T] [--class C] [--size WxH] [--min WxH]"
                 " [--icon PNG] [--drag-uri URI]\n");
    return 2;
  }
  g_set_prgname(options.windowClass.c_str());
  gdk_set_program_class(options.windowClass.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "probe_window: no display\n");
    return 3;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), options.width, options.height);
  if (options.minWidth > 0) {
    GdkGeometry geometry{};
    geometry.min_width = options.minWidth;
    geometry.min_height = options.minHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (!options.icon.empty()) {
    g_autoptr(GError) error = nullptr;
    if (!gtk_window_set_icon_from_file(GTK_WINDOW(window), options.icon.c_str(), &error)) {
      std::fprintf(stderr, "probe_window: %s\n", error->message);
      return 4;
    }
  }
  if (!options.dragUri.empty()) becomeDragSource(window, options.dragUri);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(window, "button-press-event", G_CALLBACK(reportClick), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(destroyOnDelete), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
