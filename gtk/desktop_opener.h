#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "gtk/gobject_ptr.h"

namespace marovel {

// The name of the desktop's program for `scheme`'s addresses, as the desktop's own settings
// choose it; nothing when no program takes them.
std::optional<std::string> desktopProgramFor(const std::string& scheme);

// Hands addresses to the desktop, which opens each in the program it chooses for its scheme
// (through the desktop portal where the program runs in a sandbox).
class DesktopOpener {
 public:
  DesktopOpener() : cancellable_(adoptGObject(g_cancellable_new())) {}
  // Answers still on their way reach nobody.
  ~DesktopOpener() { g_cancellable_cancel(cancellable_.get()); }
  DesktopOpener(const DesktopOpener&) = delete;
  DesktopOpener& operator=(const DesktopOpener&) = delete;

  // `done` hears whether the program started, or why not; never after this object has gone.
  // `from`, when given, names the display the program should appear on.
  void open(const std::string& address, GtkWidget* from, std::function<void(Result<void>)> done);

 private:
  GObjectPtr<GCancellable> cancellable_;
};

}  // namespace marovel
