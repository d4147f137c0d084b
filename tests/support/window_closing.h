#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "tests/support/x_queries.h"

namespace marovel::e2e {

// A way a user or the window manager asks a top-level window to close.
struct WindowClosing {
  const char* how;
  std::function<Result<void>(XQueries& x, const std::string& display, WindowId window)> close;
};

// Close, as the window manager sends it, and Alt+F4 on the focused window.
inline std::vector<WindowClosing> waysToCloseAWindow() {
  return {
      {"the window manager's WM_DELETE_WINDOW",
       [](XQueries& x, const std::string&, WindowId window) { return x.sendDeleteWindow(window); }},
      {"Alt+F4",
       [](XQueries& x, const std::string& display, WindowId window) -> Result<void> {
         if (auto active = x.activate(window); !active) return active.error();
         return pressKeys(display, "alt+F4");
       }},
  };
}

}  // namespace marovel::e2e
