#include "gtk/page_notice_strip.h"

#include <utility>

namespace marovel {

PageNoticeStrip::PageNoticeStrip(std::function<void(NoticeAction)> act) : act_(std::move(act)) {
  GtkWidget* strip = gtk_info_bar_new();
  strip_.reset(GTK_WIDGET(g_object_ref_sink(strip)));
  gtk_widget_set_name(strip, "page-notice-strip");
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(strip), TRUE);
  text_ = gtk_label_new("");
  gtk_widget_set_name(text_, "page-notice-text");
  gtk_label_set_line_wrap(GTK_LABEL(text_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(text_), 0.0F);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(strip))), text_);
  buttons_ = gtk_info_bar_get_action_area(GTK_INFO_BAR(strip));
  g_signal_connect(strip, "response", G_CALLBACK(onResponse), this);
  gtk_widget_show_all(strip);
  gtk_widget_hide(strip);
  gtk_widget_set_no_show_all(strip, TRUE);
}

PageNoticeStrip::~PageNoticeStrip() {
  g_signal_handlers_disconnect_by_data(strip_.get(), this);
  gtk_widget_destroy(strip_.get());
}

void PageNoticeStrip::show(const PageNotice& notice) {
  GtkInfoBar* strip = GTK_INFO_BAR(strip_.get());
  // The buttons are the notice's own: those of the one shown before go.
  GList* children = gtk_container_get_children(GTK_CONTAINER(buttons_));
  for (GList* child = children; child != nullptr; child = child->next) {
    gtk_widget_destroy(GTK_WIDGET(child->data));
  }
  g_list_free(children);
  for (const auto& button : notice.buttons) {
    GtkWidget* added =
        gtk_info_bar_add_button(strip, button.label.c_str(), static_cast<gint>(button.action));
    gtk_widget_show(added);
  }
  gtk_info_bar_set_message_type(
      strip, notice.kind == NoticeKind::NotResponding ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO);
  gtk_label_set_text(GTK_LABEL(text_), notice.text.c_str());
  gtk_widget_show(strip_.get());
}

void PageNoticeStrip::hide() { gtk_widget_hide(strip_.get()); }

void PageNoticeStrip::onResponse(GtkInfoBar*, gint response, gpointer self) {
  auto* strip = static_cast<PageNoticeStrip*>(self);
  strip->hide();
  if (response == static_cast<gint>(NoticeAction::Wait)) return strip->act_(NoticeAction::Wait);
  if (response == static_cast<gint>(NoticeAction::Reload)) {
    return strip->act_(NoticeAction::Reload);
  }
  // Closed: nothing more to do.
}

}  // namespace marovel
