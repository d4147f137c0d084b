#pragma once

#include <functional>

namespace marovel {

// Runs `task` on the thread of GLib's default main context (the UI thread) from an idle
// callback, after the caller returns. Safe from any thread; tasks keep their posting order.
void runOnUiThread(std::function<void()> task);

}  // namespace marovel
