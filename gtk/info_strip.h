#pragma once

#include <gtk/gtk.h>

#include "gtk/gobject_ptr.h"

namespace marovel {

// A strip above the page: an info bar with a close button and one wrapped, left-aligned line of
// text. The names are the widgets' own, for tests and themes.
struct InfoStrip {
  GObjectPtr<GtkWidget> bar;  // one reference of our own, whoever else packs the bar
  GtkWidget* text = nullptr;  // a child of bar
};

InfoStrip makeInfoStrip(const char* name, const char* textName);

// Shows everything the strip holds so far and hides the strip itself, which a window's
// show_all then leaves hidden until the strip is shown on purpose.
void holdHidden(GtkWidget* strip);

}  // namespace marovel
