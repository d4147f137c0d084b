#pragma once

#include <optional>

#include "base/theme.h"
#include "win/process_preparation.h"

namespace marovel {

// The theme a window's title bar takes: the window's own, else the system's app theme
// ("AppsUseLightTheme"; where it cannot be read, the theme entry point's answer), never dark
// under high contrast. Light wherever the system has no dark title bars.
Theme systemTitleBarTheme(const DarkModeSupport& support, std::optional<Theme> preferred);

// Draws the title bar in `theme` through the window manager's attribute (20, or 19 on builds
// before 18986). Failures change nothing and are not reported: the title bar keeps its look.
void applyTitleBarTheme(HWND window, const DarkModeSupport& support, Theme theme);

}  // namespace marovel
