#include "gtk/child_processes.h"

#include <glib.h>
#include <sys/wait.h>

#include <cerrno>

namespace marovel {
namespace {

// How often the loop looks again while children remain.
constexpr guint kLookInterval = 20;

// Asks without reaping: whoever started a child (GLib's child watch) still collects it.
bool childrenRemain() {
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

}  // namespace

bool waitForChildProcessesToEnd(std::chrono::milliseconds bound) {
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(bound.count()) * 1000;
  // Keeps the loop waking while nothing else happens in it.
  const guint ticker = g_timeout_add(
      kLookInterval, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool remain = childrenRemain();
  while (remain && g_get_monotonic_time() < end) {
    g_main_context_iteration(nullptr, TRUE);
    remain = childrenRemain();
  }
  g_source_remove(ticker);
  return !remain;
}

}  // namespace marovel
