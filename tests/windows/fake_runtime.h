#pragma once

// A WebView2 runtime of fakes for the view's tests: every interface is the SDK's own, so the
// compiler holds each fake to the real declaration; what the shell hands it is recorded, and its
// answers come later, through the thread's message loop, as the runtime's do.
#include "win/webview2_api.h"

#include <webview2_fakes.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win/browser_view.h"
#include "win/com_ptr.h"

namespace marovel::testing {

// Runs `task` from the thread's message loop, as a timer message: after the caller returns.
void later(std::function<void()> task);

// Everything the fakes saw, in order.
struct RuntimeLog {
  std::wstring profileFolder;
  std::wstring browserArguments;
  std::wstring language;
  std::wstring targetVersion;
  std::vector<std::string> settings;  // "Name=value", in the order they were put
  std::vector<std::wstring> scripts;
  std::vector<std::wstring> filters;
  std::vector<std::wstring> navigations;
  std::vector<std::wstring> executed;
  std::vector<std::string> controller;  // "IsVisible=1", "MoveFocus", "Bounds=WxH", …
  std::vector<int> colorSchemes;
  bool privateMode = true;
  HWND hostWindow = nullptr;
  // Tokens of the handlers registered and not yet taken back.
  std::vector<std::int64_t> liveHandlers;
  int reloads = 0;
};

// The core web view: keeps each handler the shell registers so a test can raise its event.
class FakeWebView final : public fakes::NotImplemented<ICoreWebView2_28> {
 public:
  explicit FakeWebView(RuntimeLog& log) : log_(log) {}

  ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> closeRequested;
  ComPtr<ICoreWebView2ContentLoadingEventHandler> contentLoading;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> navigationStarting;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> newWindowRequested;
  ComPtr<ICoreWebView2DownloadStartingEventHandler> downloadStarting;
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> webMessageReceived;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> webResourceRequested;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> processFailed;
  ComPtr<ICoreWebView2NavigationCompletedEventHandler> navigationCompleted;
  // What get_Source answers: the address last navigated to, unless a test says otherwise.
  std::wstring source;

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** profile) override;
  HRESULT STDMETHODCALLTYPE
  add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* handler,
                           EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
      ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                 EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
      ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                           EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                          EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                          ICoreWebView2ExecuteScriptCompletedHandler*) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;

 private:
  HRESULT remember(HRESULT added, EventRegistrationToken token);
  HRESULT forget(EventRegistrationToken token);
  RuntimeLog& log_;
};

// The environment and controller; `view` is the core web view the controller hands out.
struct FakeRuntime {
  RuntimeLog log;
  ComPtr<FakeWebView> view;
  // What the environment's CreateWebResourceResponse made, newest last.
  std::vector<ComPtr<ICoreWebView2WebResourceResponse>> responses;

  // The loader's call as the view makes it, answered later through the message loop.
  EnvironmentMaker maker();
};

}  // namespace marovel::testing
