#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/theme.h"

namespace marovel {

// The desktop's colour-scheme preference, as the settings portal reports it.
enum class ColorSchemePreference { NoPreference, PreferDark, PreferLight };

// The portal's `color-scheme` value: 0 no preference, 1 dark, 2 light; anything else is unknown.
std::optional<ColorSchemePreference> colorSchemeFromPortal(std::uint32_t value);

// High-contrast themes carry the name GTK gives them.
bool isHighContrastThemeName(std::string_view themeName);

struct ThemeInputs {
  std::optional<Theme> preferred;                // the window's own theme setting
  std::optional<ColorSchemePreference> desktop;  // nullopt: no portal answered
  bool toolkitPrefersDark = false;               // the toolkit's own dark preference
  bool highContrast = false;
};

// A window's own theme wins; otherwise the desktop's explicit preference, otherwise the
// toolkit's. Dark never survives a high-contrast theme, whose colours must stay as drawn.
Theme chooseTheme(const ThemeInputs& inputs);

std::string_view themeName(Theme theme);  // "light" or "dark"

}  // namespace marovel
