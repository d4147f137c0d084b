#pragma once

#include "win/webview2_api.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/theme.h"
#include "win/com_ptr.h"
#include "win/file_drop_target.h"
#include "win/load_recovery_driver.h"
#include "window/intercepted_schemes.h"
#include "window/window_plan.h"

namespace marovel {

// How a view reaches WebView2's loader. The program's goes to WebView2Loader.dll; the tests hand
// in fakes of the runtime's interfaces behind the same call.
using EnvironmentMaker =
    std::function<HRESULT(const wchar_t* profileFolder, ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed)>;
EnvironmentMaker webView2Loader();

// What the view needs of its surroundings besides its plan.
struct BrowserViewParts {
  HWND parent = nullptr;
  Theme theme = Theme::Light;
  EnvironmentMaker makeEnvironment;
  // Any thread; runs the task on the UI thread's next turn.
  std::function<void(std::function<void()>)> postToUiThread;
  // The user's interface language, as a locale name.
  std::wstring language;
  // Where downloads are saved, without a question.
  std::filesystem::path downloadFolder;
};

// One WebView2 view filling its window's client area: the host window, environment,
// controller and core web view, made as the plan says, with every handler the shell installs.
// UI thread only.
class BrowserView {
 public:
  // Returns once the view is set up and its first navigation has started. While it waits for
  // the runtime, the thread's messages keep being dispatched.
  static Result<std::unique_ptr<BrowserView>> create(WindowPlan plan, BrowserViewParts parts);
  ~BrowserView();
  BrowserView(const BrowserView&) = delete;
  BrowserView& operator=(const BrowserView&) = delete;

  void evaluateScript(const std::string& script);
  void setColorScheme(Theme theme);
  // The parent's client area changed size (not by being minimised), moved, or took the focus.
  void fitToParent();
  void parentMoved();
  void takeFocus();
  // Whether the page still has its view: a page that closed itself has not.
  bool showsPages() const { return host_ != nullptr; }
  HWND hostWindow() const { return host_; }

 private:
  struct Made {};

 public:
  BrowserView(Made, WindowPlan plan, BrowserViewParts parts);

 private:
  Result<void> createHost();
  Result<void> createEnvironment();
  Result<void> createController();
  Result<void> startRecovery();
  Result<void> applySettings();
  Result<void> addHandlers();
  Result<void> addResourceHandler();
  Result<void> addScripts();
  Result<void> navigate();
  void showAndFocus();
  void takeDropsFromTheViewsWindows();
  void releaseDropTargets();
  void pageClosedItself();
  HRESULT onNavigationStarting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT onNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args);
  HRESULT onDownloadStarting(ICoreWebView2DownloadStartingEventArgs* args);
  HRESULT onWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT onWebResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT onProcessFailed(ICoreWebView2ProcessFailedEventArgs* args);
  HRESULT onContentLoading(ICoreWebView2ContentLoadingEventArgs* args);
  HRESULT onNavigationCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
  void removeHandlers();
  // Registers `function` as `source`'s handler of one event, and keeps the way to take it
  // back; `what` names the event when the runtime refuses.
  template <typename Source, typename Handler, typename Function>
  Result<void> listen(const char* what, const ComPtr<Source>& source,
                      HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
                      HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken),
                      Function function);

  WindowPlan plan_;
  BrowserViewParts parts_;
  InterceptedSchemes schemes_;
  HWND host_ = nullptr;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webView_;
  std::unique_ptr<LoadRecoveryDriver> recovery_;
  std::vector<std::pair<HWND, ComPtr<FileDropTarget>>> dropTargets_;
  // Each takes one of the handlers back off the runtime.
  std::vector<std::function<void()>> removals_;
};

}  // namespace marovel
