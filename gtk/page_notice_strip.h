#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "gtk/gobject_ptr.h"
#include "window/page_notice.h"

namespace marovel {

// The strip above a page that shows one notice at a time (PageNotice) and hands its buttons'
// actions back; its close button only hides it.
class PageNoticeStrip {
 public:
  explicit PageNoticeStrip(std::function<void(NoticeAction)> act);
  ~PageNoticeStrip();
  PageNoticeStrip(const PageNoticeStrip&) = delete;
  PageNoticeStrip& operator=(const PageNoticeStrip&) = delete;

  GtkWidget* widget() const { return strip_.get(); }
  // Shows `notice` in place of whatever the strip showed.
  void show(const PageNotice& notice);
  void hide();

 private:
  static void onResponse(GtkInfoBar*, gint response, gpointer self);

  std::function<void(NoticeAction)> act_;
  GObjectPtr<GtkWidget> strip_;
  GtkWidget* text_ = nullptr;     // a child of strip_
  GtkWidget* buttons_ = nullptr;  // the strip's action area
};

}  // namespace marovel
