/*
 * Builds the shell's top-level window and turns the system's messages into window events for one
 * sink. Creation runs under the system's own procedure; the object is then tied to the handle, and
 * its messages are held back from the sink until the build has succeeded. After that the window
 * procedure finds the object through the handle, and whatever the object leaves unanswered goes on
 * to DefWindowProcW. The current scale is shared state: size limits and DPI changes are both
 * worked out from it. The end comes through WM_DESTROY, which clears the handle.
 */
#include "win/main_window.h"

#include "win/windows_api.h"

// These assume windows.h before them.
#include <ole2.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "win/system_error.h"
#include "win/taskbar_tab.h"
#include "win/title_bar_theme.h"
#include "win/wide_text.h"
#include "win/window_class.h"
#include "win/window_placement.h"

namespace marovel {
namespace {

// The DPI at which one logical pixel is one physical pixel: 144 DPI gives a scale of 1.5.
constexpr double kBaseDpi = 96.0;

// The touch digitizer's "ready" bit.
bool touchReady() { return (GetSystemMetrics(SM_DIGITIZER) & 0x80) != 0; }

// Track sizes far past any screen would wrap in the system's 32-bit rectangles.
constexpr std::uint32_t kLargestTrackSide = 1u << 20;

// A side of 800 at scale 1.5 gives 1200; anything beyond 1048576 is cut to that.
std::uint32_t clampedSide(double logical, double scale) {
  return std::min(toPhysical(logical, scale), kLargestTrackSide);
}

}  // namespace

MainWindow::MainWindow(Made, const WindowSettings& settings, const DarkModeSupport& darkMode,
                       EventSink sink)
    : darkMode_(darkMode),
      sink_(std::move(sink)),
      styles_(windowStylesFor(settings)),
      constraints_{settings.minWidth, settings.minHeight, settings.maxWidth, settings.maxHeight},
      preferredTheme_(settings.theme),
      decorated_(settings.decorations) {}

Result<std::unique_ptr<MainWindow>> MainWindow::create(const WindowSettings& settings,
                                                       const std::optional<RgbaImage>& icon,
                                                       const DarkModeSupport& darkMode,
                                                       EventSink sink) {
  auto window = std::make_unique<MainWindow>(Made{}, settings, darkMode, std::move(sink));
  // When the build fails, the unique_ptr destroys the half-made window on the way out. If the
  // handle was already tied to the object, the sink hears Destroyed before the caller has the
  // error.
  if (auto built = window->build(settings, icon); !built) return built.error();
  return window;
}

MainWindow::~MainWindow() { destroy(); }

Result<void> MainWindow::build(const WindowSettings& settings,
                               const std::optional<RgbaImage>& icon) {
  const std::wstring className =
      wideFromUtf8(settings.windowClassname.value_or(utf8FromWide(kShellWindowClass)));
  // The procedure is the system's until the window is complete; its own is set after.
  if (auto registered = registerWindowClass(className.c_str(), DefWindowProcW,
                                            CS_HREDRAW | CS_VREDRAW | CS_OWNDC, "the window class");
      !registered) {
    return registered;
  }

  const WindowPlacement placement =
      initialPlacement(settings, currentScreenLayout(), styles_, growByFrame);
  const std::wstring title = wideFromUtf8(settings.title);
  window_ = CreateWindowExW(styles_.extended, className.c_str(), title.c_str(), styles_.style,
                            placement.position ? placement.position->x : CW_USEDEFAULT,
                            placement.position ? placement.position->y : CW_USEDEFAULT,
                            static_cast<int>(placement.outerSize.width),
                            static_cast<int>(placement.outerSize.height), nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) return Error{"cannot create the window: " + lastSystemErrorText()};
  // From here messages can find the object, but until ready_ is set only WM_DESTROY reaches its
  // handler.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc));

  if (darkMode_.allowDarkModeForWindow != nullptr) darkMode_.allowDarkModeForWindow(window_, TRUE);
  if (touchReady() && RegisterTouchWindow(window_, TWF_WANTPALM) == FALSE) {
    return Error{"cannot take touch input: " + lastSystemErrorText()};
  }
  scale_ = windowDpi(window_) / kBaseDpi;
  // The first theme is no change of theme, so it is applied without an event.
  applyTheme(false);
  SetWindowLongW(window_, GWL_STYLE, static_cast<LONG>(styles_.style));
  SetWindowLongW(window_, GWL_EXSTYLE, static_cast<LONG>(styles_.extended));
  // The system caches the frame, and new style bits alone do not refresh it. SWP_FRAMECHANGED has
  // it worked out again, while the other flags leave position, size, order and activation as they
  // are.
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  placeOnTaskbar(window_, !settings.skipTaskbar);
  if (icon) {
    auto made = nativeIconFrom(*icon);
    if (!made) return made.error();
    icon_ = std::move(made).value();
  }
  // The window keeps this handle and no copy of the icon, so icon_ has to stay alive while the
  // window uses it.
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_.get()));
  SendMessageW(window_, WM_SETICON, ICON_BIG, 0);
  // Shown while ready_ is still false: the size and activation messages sent during this call
  // bring no events.
  if (settings.visible) ShowWindow(window_, settings.focus ? SW_SHOW : SW_SHOWNOACTIVATE);
  // Graying this menu item also disables the close button in the caption.
  EnableMenuItem(GetSystemMenu(window_, FALSE), SC_CLOSE,
                 MF_BYCOMMAND | (settings.closable ? MF_ENABLED : MF_GRAYED));
  if (auto accepted = acceptDroppedFiles(); !accepted) return accepted;
  ready_ = true;
  return success();
}

// The thread is in OLE's apartment already: the desktop entered it for its loop.
Result<void> MainWindow::acceptDroppedFiles() {
  // The callback holds a bare this pointer, and OLE may keep the target longer than the window
  // lives; WM_DESTROY therefore disconnects it.
  dropTarget_ = FileDropTarget::create(window_, [this](const WindowEvent& event) {
    if (ready_) sink_(event);
  });
  const HRESULT registered = RegisterDragDrop(window_, dropTarget_.get());
  if (FAILED(registered)) {
    return Error{"cannot take dropped files: " +
                 systemErrorText(static_cast<std::uint32_t>(registered))};
  }
  // Set only after success, so that WM_DESTROY revokes just what was registered.
  dropRegistered_ = true;
  return success();
}

void MainWindow::destroy() {
  if (window_ == nullptr) return;
  // WM_DESTROY reports the end and clears the handle.
  DestroyWindow(window_);
  window_ = nullptr;
}

void MainWindow::hide() {
  if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
}

void MainWindow::applyTheme(bool report) {
  const Theme theme = systemTitleBarTheme(darkMode_, preferredTheme_);
  // Compared before theme_ is overwritten. The title bar is painted anew either way, but an event
  // needs both a real change and a caller that wants it.
  const bool changed = theme != theme_;
  theme_ = theme;
  applyTitleBarTheme(window_, darkMode_, theme);
  if (report && changed) sink_(window_events::ThemeChanged{theme});
}

void MainWindow::fillMinMaxInfo(MINMAXINFO& info) const {
  // Rounded, as the scale times 96 may fall just beside a whole number: 1.5 gives back 144.
  const UINT dpi = static_cast<UINT>(std::lround(scale_ * kBaseDpi));
  // A side the settings leave open keeps the system's own track size, which has its frame.
  const auto trackSize = [&](std::optional<double> width, std::optional<double> height,
                             POINT systems) {
    // An open side goes in as 0 only to fill the pair; its result is thrown away below. A minimum
    // width of 800 at scale 1.5 becomes 1200 plus the frame, if the window has one.
    const PhysicalSize client{width ? clampedSide(*width, scale_) : 0,
                              height ? clampedSide(*height, scale_) : 0};
    const PhysicalSize outer = decorated_ ? growByFrame(client, styles_, dpi) : client;
    return POINT{width ? static_cast<LONG>(outer.width) : systems.x,
                 height ? static_cast<LONG>(outer.height) : systems.y};
  };
  // With neither side set, the structure keeps the values the system filled in.
  if (constraints_.minWidth || constraints_.minHeight) {
    info.ptMinTrackSize =
        trackSize(constraints_.minWidth, constraints_.minHeight,
                  POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)});
  }
  if (constraints_.maxWidth || constraints_.maxHeight) {
    info.ptMaxTrackSize =
        trackSize(constraints_.maxWidth, constraints_.maxHeight,
                  POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)});
  }
}

void MainWindow::followDpiChange(UINT dpi, const RECT& suggested) {
  const double scale = dpi / kBaseDpi;
  if (std::abs(scale - scale_) < std::numeric_limits<double>::epsilon()) return;
  RECT client{};
  GetClientRect(window_, &client);
  // A client rectangle starts at (0, 0), so right and bottom are its width and height.
  const PhysicalSize old{static_cast<std::uint32_t>(client.right),
                         static_cast<std::uint32_t>(client.bottom)};
  PhysicalSize size = old;
  BOOL dragFullWindows = TRUE;
  SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &dragFullWindows, 0);
  // A maximized window keeps its pixel size, and so does any window while the system drags
  // outlines instead of full windows.
  if (!IsZoomed(window_) && dragFullWindows != FALSE) {
    // Keeps the logical size: 1200 pixels at scale 1.5 are 800 logical ones, which at scale 2
    // become 1600.
    size =
        toPhysical(LogicalSize{toLogical(old.width, scale_), toLogical(old.height, scale_)}, scale);
  }
  // The old scale is needed by the conversion above, the new one by the size limits that the
  // resize below may ask for; the update has to stand between them.
  scale_ = scale;
  sink_(window_events::ScaleFactorChanged{scale, size});
  if (size == old) return;
  const PhysicalSize outer = decorated_ ? growByFrame(size, styles_, dpi) : size;
  // Only the corner comes from the system's suggestion; the size is the one just reported, with
  // the frame added where there is one.
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, static_cast<int>(outer.width),
               static_cast<int>(outer.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

// A value is the final answer to the message; an empty result sends it on to DefWindowProcW, even
// when an event was reported.
std::optional<LRESULT> MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCALCSIZE:
      // Undecorated windows keep the caption style for the system's sake but draw no frame.
      if (!decorated_ && wParam != FALSE) return 0;
      break;
    case WM_GETMINMAXINFO:
      fillMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_DPICHANGED:
      followDpiChange(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_SIZE:
      sink_(window_events::Resized{{LOWORD(lParam), HIWORD(lParam)}});
      break;
    // This must break and not return: DefWindowProcW sends WM_SIZE from this message, and Resized
    // would otherwise stop coming.
    case WM_WINDOWPOSCHANGED: {
      const auto& position = *reinterpret_cast<const WINDOWPOS*>(lParam);
      if ((position.flags & SWP_NOMOVE) == 0) {
        sink_(window_events::Moved{{position.x, position.y}});
      }
      break;
    }
    case WM_ACTIVATE:
      // Activation, not the keyboard focus: the focus moves on into the view's own windows,
      // and the window would otherwise report itself unfocused whenever its page has it.
      sink_(window_events::Focused{LOWORD(wParam) != WA_INACTIVE});
      break;
    case WM_SETFOCUS:
      // Passes the keyboard focus to the first child window; without a child the default handling
      // applies.
      if (HWND view = GetWindow(window_, GW_CHILD)) {
        SetFocus(view);
        return 0;
      }
      break;
    case WM_SETTINGCHANGE:
      // This message comes for many settings, so an event follows only if the theme really
      // differs.
      applyTheme(true);
      break;
    case WM_CLOSE:
      // The shell decides; nothing is destroyed here.
      sink_(window_events::CloseRequested{});
      // Passing this on would let DefWindowProcW destroy the window.
      return 0;
    case WM_DESTROY: {
      // Done while the handle is still valid, and before the target loses its sink.
      if (dropRegistered_) RevokeDragDrop(window_);
      dropRegistered_ = false;
      if (dropTarget_) dropTarget_->disconnect();
      ready_ = false;
      window_ = nullptr;
      // Should the receiver drop this object during the call, the copy keeps the running function
      // alive and the cleared handle keeps the destructor from destroying the window again. This
      // case touches no member afterwards.
      EventSink sink = sink_;
      sink(window_events::Destroyed{});
      return 0;
    }
    default:
      break;
  }
  return std::nullopt;
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // WM_DESTROY passes even before ready_ is set, so that a failed build also clears the handle and
  // revokes its drop target.
  if (self != nullptr && (self->ready_ || message == WM_DESTROY)) {
    if (const auto handled = self->handle(message, wParam, lParam)) return *handled;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace marovel
