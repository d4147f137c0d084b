/*
 * Settles on a light or dark theme by starting from the weakest source and letting stronger ones
 * overwrite it.
 */
#include "window/theme_choice.h"

namespace marovel {

std::optional<ColorSchemePreference> colorSchemeFromPortal(std::uint32_t value) {
  switch (value) {
    case 0:
      return ColorSchemePreference::NoPreference;
    case 1:
      return ColorSchemePreference::PreferDark;
    case 2:
      return ColorSchemePreference::PreferLight;
    default:
      return std::nullopt;
  }
}

bool isHighContrastThemeName(std::string_view themeName) {
  return themeName.starts_with("HighContrast");
}

Theme chooseTheme(const ThemeInputs& inputs) {
  Theme theme = inputs.toolkitPrefersDark ? Theme::Dark : Theme::Light;
  // NoPreference and a missing portal answer match neither desktop branch, so the toolkit's choice
  // stands.
  if (inputs.preferred) {
    theme = *inputs.preferred;
  } else if (inputs.desktop == ColorSchemePreference::PreferDark) {
    theme = Theme::Dark;
  } else if (inputs.desktop == ColorSchemePreference::PreferLight) {
    theme = Theme::Light;
  }
  // Comes last so that it overrides even the window's own setting.
  if (inputs.highContrast) theme = Theme::Light;
  return theme;
}

std::string_view themeName(Theme theme) { return theme == Theme::Dark ? "dark" : "light"; }

}  // namespace marovel
