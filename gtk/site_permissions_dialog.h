#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "gtk/gobject_ptr.h"
#include "window/site_permissions.h"

namespace marovel {

class PermissionPrompter;

// A small dialog over the window that lists what one site was allowed or blocked, with a
// button beside each answer that takes it back, so that the site asks again. Its Close button,
// Escape or the window manager's close hide it; it goes with this object.
class SitePermissionsDialog {
 public:
  SitePermissionsDialog(GtkWindow* parent, PermissionPrompter& prompter, std::string origin);
  ~SitePermissionsDialog();
  SitePermissionsDialog(const SitePermissionsDialog&) = delete;
  SitePermissionsDialog& operator=(const SitePermissionsDialog&) = delete;

 private:
  void fill();
  void reset(std::size_t row);

  static void onResponse(GtkDialog*, gint, gpointer self);

  PermissionPrompter& prompter_;
  std::string origin_;
  GObjectPtr<GtkWidget> dialog_;  // one reference of our own
  GtkWidget* rows_ = nullptr;     // children of dialog_
  GtkWidget* note_ = nullptr;
  std::vector<AnswerSubject> subjects_;  // one per row shown
};

}  // namespace marovel
