/*
 * Shows the stored answers of one origin as grid rows and lets each be taken back. The constructor
 * builds the fixed frame once, and fill() then rebuilds the rows from the prompter, at the start
 * and after each reset. subjects_ is kept parallel to the grid: a button carries its row number,
 * which reset() uses as an index there. Closing only hides the dialog; the destructor destroys it.
 */
#include "gtk/site_permissions_dialog.h"

#include "gtk/permission_prompter.h"

namespace marovel {
namespace {

// Key under which a reset button stores its row number.
constexpr const char* kRowKey = "marovel-row";

GtkWidget* leftLabel(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  return label;
}

}  // namespace

SitePermissionsDialog::SitePermissionsDialog(GtkWindow* parent, PermissionPrompter& prompter,
                                             std::string origin)
    : prompter_(prompter), origin_(std::move(origin)) {
  // Planned without answers, as just the title and heading are used here; fill() plans again with
  // the real ones.
  const SitePermissionsSheet sheet = planSitePermissionsSheet(origin_, {});
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      sheet.windowTitle.c_str(), parent,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_Close",
      GTK_RESPONSE_CLOSE, nullptr);
  // GTK itself owns a toplevel, so this adds our own reference: the pointer stays valid even if
  // the parent's destruction destroys the dialog first.
  dialog_.reset(GTK_WIDGET(g_object_ref_sink(dialog)));
  gtk_widget_set_name(dialog, "site-permissions");
  gtk_window_set_default_size(GTK_WINDOW(dialog), 440, -1);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(content), 18);
  gtk_box_set_spacing(GTK_BOX(content), 12);
  GtkWidget* heading = leftLabel(sheet.heading);
  PangoAttrList* bold = pango_attr_list_new();
  pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  gtk_label_set_attributes(GTK_LABEL(heading), bold);
  pango_attr_list_unref(bold);
  gtk_label_set_line_wrap(GTK_LABEL(heading), TRUE);
  gtk_box_pack_start(GTK_BOX(content), heading, FALSE, FALSE, 0);
  rows_ = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(rows_), 8);
  gtk_grid_set_column_spacing(GTK_GRID(rows_), 18);
  gtk_box_pack_start(GTK_BOX(content), rows_, FALSE, FALSE, 0);
  note_ = leftLabel("");
  gtk_label_set_max_width_chars(GTK_LABEL(note_), 50);
  gtk_widget_set_name(note_, "site-permissions-note");
  gtk_label_set_line_wrap(GTK_LABEL(note_), TRUE);
  gtk_box_pack_start(GTK_BOX(content), note_, FALSE, FALSE, 0);
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), this);
  // gtk_widget_hide_on_delete returns TRUE, which stops the default handling from destroying the
  // window.
  g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
  fill();
  gtk_widget_show_all(dialog);
  // show_all has shown the still empty note as well; it stays hidden until reset() has something
  // to say.
  gtk_widget_hide(note_);
}

SitePermissionsDialog::~SitePermissionsDialog() {
  g_signal_handlers_disconnect_by_data(dialog_.get(), this);
  // Destroying is needed since GTK's own reference would keep the window alive after dialog_ lets
  // go.
  gtk_widget_destroy(dialog_.get());
}

void SitePermissionsDialog::fill() {
  gtk_container_foreach(
      GTK_CONTAINER(rows_), [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); }, nullptr);
  const SitePermissionsSheet sheet =
      planSitePermissionsSheet(origin_, prompter_.answersOf(origin_));
  // Cleared together with the widgets, so that row numbers start from 0 again and match the new
  // buttons.
  subjects_.clear();
  if (sheet.rows.empty()) {
    GtkWidget* empty = leftLabel(sheet.emptyText);
    gtk_widget_set_name(empty, "site-permissions-empty");
    gtk_grid_attach(GTK_GRID(rows_), empty, 0, 0, 3, 1);
  }
  for (const auto& row : sheet.rows) {
    const auto index = static_cast<gint>(subjects_.size());
    subjects_.push_back(row.subject);
    GtkWidget* title = leftLabel(row.title);
    gtk_widget_set_hexpand(title, TRUE);
    gtk_grid_attach(GTK_GRID(rows_), title, 0, index, 1, 1);
    gtk_grid_attach(GTK_GRID(rows_), leftLabel(row.answer), 1, index, 1, 1);
    GtkWidget* reset = gtk_button_new_with_mnemonic(sheet.resetLabel.c_str());
    g_object_set_data(G_OBJECT(reset), kRowKey, GINT_TO_POINTER(index));
    g_signal_connect(
        reset, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer self) {
          const auto at = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kRowKey));
          static_cast<SitePermissionsDialog*>(self)->reset(static_cast<std::size_t>(at));
        }),
        this);
    gtk_grid_attach(GTK_GRID(rows_), reset, 2, index, 1, 1);
  }
  gtk_widget_show_all(rows_);
}

void SitePermissionsDialog::reset(std::size_t row) {
  if (row >= subjects_.size()) return;
  const AnswerSubject subject = subjects_[row];
  // A change that could not be saved is reported in the note and the rows are still rebuilt, so
  // they show what the prompter holds, not what was clicked.
  if (auto forgotten = prompter_.forget(origin_, subject); !forgotten) {
    gtk_label_set_text(GTK_LABEL(note_),
                       ("The change could not be saved: " + forgotten.error().message).c_str());
    gtk_widget_show(note_);
  } else if (isPermission(subject, SitePermission::Notifications)) {
    const SitePermissionsSheet sheet = planSitePermissionsSheet(origin_, {});
    gtk_label_set_text(GTK_LABEL(note_), sheet.notificationsResetNote.c_str());
    gtk_widget_show(note_);
  }
  // The clicked button goes too; its signal holds it until the handler is done.
  fill();
}

void SitePermissionsDialog::onResponse(GtkDialog* dialog, gint, gpointer) {
  gtk_widget_hide(GTK_WIDGET(dialog));
}

}  // namespace marovel
