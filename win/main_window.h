#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/rgba_image.h"
#include "base/theme.h"
#include "settings/window_settings.h"
#include "win/com_ptr.h"
#include "win/file_drop_target.h"
#include "win/native_icon.h"
#include "win/process_preparation.h"
#include "win/window_styles.h"
#include "window/centring.h"
#include "window/window_event.h"

namespace marovel {

// One top-level window made from its settings, on the UI thread. It reports what happens to it
// through the event sink and never closes itself: a close request goes to the shell, which
// decides; only destroy() ends it.
class MainWindow {
 public:
  using EventSink = std::function<void(const WindowEvent&)>;

  // Made, themed, given its icon and taskbar button, shown, and open to dropped files.
  static Result<std::unique_ptr<MainWindow>> create(const WindowSettings& settings,
                                                    const std::optional<RgbaImage>& icon,
                                                    const DarkModeSupport& darkMode,
                                                    EventSink sink);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return window_; }
  bool alive() const { return window_ != nullptr; }
  Theme theme() const { return theme_; }
  double scaleFactor() const { return scale_; }

  void destroy();
  void hide();

 private:
  struct Made {};

 public:
  MainWindow(Made, const WindowSettings& settings, const DarkModeSupport& darkMode, EventSink sink);

 private:
  Result<void> build(const WindowSettings& settings, const std::optional<RgbaImage>& icon);
  Result<void> acceptDroppedFiles();
  void applyTheme(bool report);
  // The message's result when the window consumed it; nullopt lets the system's default run.
  std::optional<LRESULT> handle(UINT message, WPARAM wParam, LPARAM lParam);
  void fillMinMaxInfo(MINMAXINFO& info) const;
  void followDpiChange(UINT dpi, const RECT& suggested);
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  // Messages before the window is complete take the system's defaults, as the shell reports
  // nothing about a window it has not finished.
  bool ready_ = false;
  const DarkModeSupport& darkMode_;
  EventSink sink_;
  WindowStyles styles_;
  SizeConstraints constraints_;
  std::optional<Theme> preferredTheme_;
  bool decorated_ = true;
  Theme theme_ = Theme::Light;
  double scale_ = 1.0;
  IconHandle icon_;
  ComPtr<FileDropTarget> dropTarget_;
  bool dropRegistered_ = false;
};

// The window class of shell windows unless their settings name another.
inline constexpr const wchar_t* kShellWindowClass = L"Shell Window";

}  // namespace marovel
