#include "gtk/page_notice_strip.h"

#include <utility>

#include "gtk/info_strip.h"

namespace marovel {

PageNoticeStrip::PageNoticeStrip(std::function<void(NoticeAction)> act) : act_(std::move(act)) {
  InfoStrip made = makeInfoStrip("page-notice-strip", "page-notice-text");
  strip_ = std::move(made.bar);
  text_ = made.text;
  buttons_ = gtk_info_bar_get_action_area(GTK_INFO_BAR(strip_.get()));
  g_signal_connect(strip_.get(), "response", G_CALLBACK(onResponse), this);
  // The buttons come with each notice, shown as they are added.
  holdHidden(strip_.get());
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
  // The close button answers with GTK's own response, which asks nothing more.
  for (const auto action : {NoticeAction::Wait, NoticeAction::Reload}) {
    if (response == static_cast<gint>(action)) return strip->act_(action);
  }
}

}  // namespace marovel
