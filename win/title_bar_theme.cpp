#include "win/title_bar_theme.h"

#include "win/windows_api.h"

// These assume windows.h before them.
#include <dwmapi.h>

#include "window/theme_choice.h"

namespace marovel {
namespace {

std::optional<ColorSchemePreference> appsUseLightTheme() {
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS status = RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value == 0 ? ColorSchemePreference::PreferDark : ColorSchemePreference::PreferLight;
}

bool highContrastOn() {
  HIGHCONTRASTA contrast{};
  contrast.cbSize = sizeof contrast;
  return SystemParametersInfoA(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) != FALSE &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

Theme systemTitleBarTheme(const DarkModeSupport& support, std::optional<Theme> preferred) {
  if (!support.supported) return Theme::Light;
  ThemeInputs inputs;
  inputs.preferred = preferred;
  inputs.desktop = appsUseLightTheme();
  inputs.toolkitPrefersDark =
      support.shouldAppsUseDarkMode != nullptr && support.shouldAppsUseDarkMode() != FALSE;
  inputs.highContrast = highContrastOn();
  return chooseTheme(inputs);
}

void applyTitleBarTheme(HWND window, const DarkModeSupport& support, Theme theme) {
  if (!support.supported) return;
  // mingw-w64's headers do not name the attribute yet.
  constexpr DWORD kUseImmersiveDarkMode = 20;
  constexpr DWORD kUseImmersiveDarkModeBefore18986 = 19;
  const DWORD attribute =
      support.build < 18986 ? kUseImmersiveDarkModeBefore18986 : kUseImmersiveDarkMode;
  const BOOL dark = theme == Theme::Dark ? TRUE : FALSE;
  DwmSetWindowAttribute(window, attribute, &dark, sizeof dark);
}

}  // namespace marovel
