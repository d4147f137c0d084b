/*
 * Runs a task once through an idle source on GLib's default main context.
 */
#include "gtk/ui_thread.h"

#include <glib.h>

#include <memory>

namespace marovel {
namespace {

gboolean runTask(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) {
  std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(data));
}

}  // namespace

void runOnUiThread(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  // The source owns the task from here: deleteTask frees it after the run, or unrun if the source
  // is destroyed first.
  g_idle_add_full(G_PRIORITY_DEFAULT, runTask, owned.release(), deleteTask);
}

}  // namespace marovel
