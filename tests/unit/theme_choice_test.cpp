/*
 * Checks how a light or dark theme is chosen from several sources, how the desktop portal's
 * numbers are read and which theme names count as high contrast.
 */
#include "window/theme_choice.h"

#include <gtest/gtest.h>

namespace marovel {
namespace {

TEST(ThemeChoice, FollowsWindowThenDesktopThenToolkitAndDropsDarkUnderHighContrast) {
  using P = ColorSchemePreference;
  struct Case {
    // In order: the window's own theme, the desktop's preference, whether the toolkit prefers
    // dark, and whether high contrast is on.
    ThemeInputs inputs;
    Theme expected;
  };
  // NoPreference falls through to the toolkit just as a missing value does. High contrast comes
  // last and overrides everything: even a window that asks for Dark gets Light.
  const Case cases[] = {
      {{std::nullopt, std::nullopt, false, false}, Theme::Light},
      {{std::nullopt, std::nullopt, true, false}, Theme::Dark},
      {{std::nullopt, P::PreferDark, false, false}, Theme::Dark},
      {{std::nullopt, P::PreferLight, true, false}, Theme::Light},
      {{std::nullopt, P::NoPreference, true, false}, Theme::Dark},
      {{std::nullopt, P::NoPreference, false, false}, Theme::Light},
      {{Theme::Light, P::PreferDark, true, false}, Theme::Light},
      {{Theme::Dark, P::PreferLight, false, false}, Theme::Dark},
      {{std::nullopt, P::PreferDark, true, true}, Theme::Light},
      {{Theme::Dark, std::nullopt, false, true}, Theme::Light},
  };
  int index = 0;
  for (const auto& c : cases) {
    // The rows have no names, so the trace gives the row's index, counted from 0.
    SCOPED_TRACE(index++);
    EXPECT_EQ(chooseTheme(c.inputs), c.expected);
  }
}

TEST(ThemeChoice, ReadsThePortalValues) {
  EXPECT_EQ(colorSchemeFromPortal(0), ColorSchemePreference::NoPreference);
  EXPECT_EQ(colorSchemeFromPortal(1), ColorSchemePreference::PreferDark);
  EXPECT_EQ(colorSchemeFromPortal(2), ColorSchemePreference::PreferLight);
  // An unknown number gives no value, which is distinct from NoPreference.
  EXPECT_EQ(colorSchemeFromPortal(3), std::nullopt);
}

TEST(ThemeChoice, RecognisesHighContrastThemes) {
  EXPECT_TRUE(isHighContrastThemeName("HighContrast"));
  EXPECT_TRUE(isHighContrastThemeName("HighContrastInverse"));
  EXPECT_FALSE(isHighContrastThemeName("Adwaita"));
  // The comparison respects case.
  EXPECT_FALSE(isHighContrastThemeName("highcontrast"));
}

}  // namespace
}  // namespace marovel
