/*
 * Builds a strip, which holdHidden then readies once its contents are packed.
 */
#include "gtk/info_strip.h"

namespace marovel {

InfoStrip makeInfoStrip(const char* name, const char* textName) {
  InfoStrip strip;
  GtkWidget* bar = gtk_info_bar_new();
  // Sinking the floating reference makes it ours, so the bar outlives removal from a container.
  strip.bar.reset(GTK_WIDGET(g_object_ref_sink(bar)));
  gtk_widget_set_name(bar, name);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
  strip.text = gtk_label_new("");
  gtk_widget_set_name(strip.text, textName);
  gtk_label_set_line_wrap(GTK_LABEL(strip.text), TRUE);
  gtk_label_set_xalign(GTK_LABEL(strip.text), 0.0F);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), strip.text);
  return strip;
}

void holdHidden(GtkWidget* strip) {
  gtk_widget_show_all(strip);
  gtk_widget_hide(strip);
  // Comes last: show_all skips a widget with this flag, leaving its children hidden.
  gtk_widget_set_no_show_all(strip, TRUE);
}

}  // namespace marovel
