/*
 * Shows a modal error box with a clickable download link and blocks until the user dismisses it.
 * The message goes in as markup, so the link ends up in a label that GTK builds; the message area
 * is searched for it and its clicks are hooked before the dialog runs. GTK must be initialised
 * first.
 */
#include "gtk/missing_runtime_dialog.h"

#include <gtk/gtk.h>

namespace marovel {
namespace {

constexpr const char* kRuntimeDownloadPage = "https://webkitgtk.org/";

gboolean onActivateLink(GtkLabel* label, const gchar* uri, gpointer) {
  g_autoptr(GError) error = nullptr;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(label));
  gtk_show_uri_on_window(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr, uri,
                         GDK_CURRENT_TIME, &error);
  return TRUE;  // handled, whether or not a browser could be started
}

// Recurses because the labels sit at a depth GTK decides. The autoptr frees the list cells only;
// the widgets stay their container's.
void connectLinkHandlers(GtkWidget* widget) {
  if (GTK_IS_LABEL(widget)) {
    g_signal_connect(widget, "activate-link", G_CALLBACK(onActivateLink), nullptr);
  } else if (GTK_IS_CONTAINER(widget)) {
    g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) {
      connectLinkHandlers(GTK_WIDGET(child->data));
    }
  }
}

}  // namespace

void showMissingRuntimeDialog() {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, nullptr);
  gtk_window_set_title(GTK_WINDOW(dialog), "Error");
  // Only the arguments are escaped; the tags in the format stay markup.
  g_autofree gchar* text = g_markup_printf_escaped(
      "Could not find the WebKitGTK runtime.\n\nMake sure it is installed or download it from "
      "<a href=\"%s\">%s</a>\n\nYou may have it installed on another user account, but it is not "
      "available for this one.\n",
      kRuntimeDownloadPage, kRuntimeDownloadPage);
  gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), text);
  connectLinkHandlers(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace marovel
