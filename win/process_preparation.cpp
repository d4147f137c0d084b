#include "win/process_preparation.h"

namespace marovel {
namespace {

template <typename Function>
Function lookUp(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Functions newer than the oldest system the program starts on are looked up, not linked.
void becomeDpiAware() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto setContext = lookUp<SetContext>(user32, "SetProcessDpiAwarenessContext")) {
    // Per-monitor version 2 (-4), else per-monitor (-3).
    if (setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4))) == FALSE) {
      setContext(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3)));
    }
    return;
  }
  HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  using SetAwareness = HRESULT(WINAPI*)(int);
  if (auto setAwareness = lookUp<SetAwareness>(shcore, "SetProcessDpiAwareness")) {
    setAwareness(2);  // per-monitor
    return;
  }
  SetProcessDPIAware();
}

DarkModeSupport enableDarkMode() {
  DarkModeSupport support;
  const SystemVersion version = systemVersion();
  support.build = version.build;
  if (!darkModeSupportedOn(version)) return support;
  HMODULE uxtheme = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (uxtheme == nullptr) return support;
  support.supported = true;
  using SetPreferredAppMode = int(WINAPI*)(int);
  using FlushMenuThemes = void(WINAPI*)();
  const auto byOrdinal = [uxtheme](WORD ordinal) {
    return reinterpret_cast<void*>(GetProcAddress(uxtheme, MAKEINTRESOURCEA(ordinal)));
  };
  if (auto allow = reinterpret_cast<SetPreferredAppMode>(byOrdinal(135))) allow(1);
  if (auto refresh = reinterpret_cast<FlushMenuThemes>(byOrdinal(104))) refresh();
  support.shouldAppsUseDarkMode =
      reinterpret_cast<DarkModeSupport::ShouldAppsUseDarkMode>(byOrdinal(132));
  support.allowDarkModeForWindow =
      reinterpret_cast<DarkModeSupport::AllowDarkModeForWindow>(byOrdinal(133));
  return support;
}

}  // namespace

SystemVersion systemVersion() {
  // GetVersionEx lies to programs without a supported-OS manifest entry; ntdll does not.
  struct OsVersionInfo {
    ULONG size, major, minor, build, platform;
    WCHAR servicePack[128];
  } info{};
  info.size = sizeof info;
  using RtlGetVersion = LONG(WINAPI*)(OsVersionInfo*);
  if (auto get = lookUp<RtlGetVersion>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")) {
    if (get(&info) == 0) return {info.major, info.minor, info.build};
  }
  return {};
}

bool darkModeSupportedOn(const SystemVersion& version) {
  return version.major == 10 && version.minor == 0 && version.build > 17762;
}

DarkModeSupport prepareProcessForWindows() {
  becomeDpiAware();
  return enableDarkMode();
}

}  // namespace marovel
