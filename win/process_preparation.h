#pragma once

#include <cstdint>

#include "win/windows_api.h"

namespace marovel {

// What the system's version and undocumented theme entry points allow for dark title bars.
// The entry points are uxtheme.dll's by ordinal; each is looked up once and may be missing.
struct DarkModeSupport {
  bool supported = false;
  std::uint32_t build = 0;
  // Ordinal 132: whether the system's apps should be dark, read when the registry says nothing.
  using ShouldAppsUseDarkMode = BOOL(WINAPI*)();
  // Ordinal 133: lets one window draw its title bar dark.
  using AllowDarkModeForWindow = BOOL(WINAPI*)(HWND, BOOL);
  ShouldAppsUseDarkMode shouldAppsUseDarkMode = nullptr;
  AllowDarkModeForWindow allowDarkModeForWindow = nullptr;
};

// Once, when the event loop is made: the process's DPI awareness (per-monitor version 2,
// falling back step by step to per-monitor, then system-wide), and dark mode for the process
// where the system has it (Windows 10 build 17763 and later).
DarkModeSupport prepareProcessForWindows();

// The system's version as it reports it to a program without a compatibility shim.
struct SystemVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
};
SystemVersion systemVersion();

// Dark title bars need 10.0 with a build above 17762.
bool darkModeSupportedOn(const SystemVersion& version);

}  // namespace marovel
