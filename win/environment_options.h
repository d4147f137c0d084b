/*
 * Carries the shell's settings into the WebView2 runtime as a reference-counted COM object. A
 * plain settings struct goes into the factory, which gives back a pointer to the base options
 * interface; from there the later interface versions are reached through QueryInterface. The
 * getters and setters of all versions share one object and one reference count. Fields that the
 * settings struct does not cover start from the initializers below.
 */
#pragma once

#include "win/webview2_api.h"

#include <atomic>
#include <memory>
#include <string>

#include "win/com_ptr.h"

namespace marovel {

// What the shell hands WebView2 when it makes a view's environment; every option not named here
// keeps the runtime's default.
struct EnvironmentSettings {
  std::wstring browserArguments;
  std::wstring language;
  bool browserExtensions = false;
  bool fluentOverlayScrollBars = false;
};

// The runtime asks for these by the oldest runtime version whose interfaces the program knows.
inline constexpr const wchar_t* kTargetCompatibleBrowserVersion = L"143.0.3650.58";

// The environment options object the runtime reads its settings from: the shell's own, through
// every version of the options interface the runtime may ask for. Custom schemes are not
// registered with the runtime (its list stays empty): the view intercepts their requests.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions2,
                                 public ICoreWebView2EnvironmentOptions3,
                                 public ICoreWebView2EnvironmentOptions4,
                                 public ICoreWebView2EnvironmentOptions5,
                                 public ICoreWebView2EnvironmentOptions6,
                                 public ICoreWebView2EnvironmentOptions7,
                                 public ICoreWebView2EnvironmentOptions8 {
 public:
  static ComPtr<ICoreWebView2EnvironmentOptions> create(const EnvironmentSettings& settings);

  // The options interfaces each derive from IUnknown on their own, so this object has several
  // IUnknown bases and one override serves them all. COM identity asks that a query for
  // IID_IUnknown give the same pointer whichever interface it is made through.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // By the interface's contract the caller frees the string with CoTaskMemFree, so a string getter
  // has to hand out an allocated copy and not a pointer into the fields.
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;
  HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_IsCustomCrashReportingEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_IsCustomCrashReportingEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) override;
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
      UINT32 count, ICoreWebView2CustomSchemeRegistration** registrations) override;
  HRESULT STDMETHODCALLTYPE get_EnableTrackingPrevention(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_EnableTrackingPrevention(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) override;
  HRESULT STDMETHODCALLTYPE put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) override;
  HRESULT STDMETHODCALLTYPE get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) override;
  HRESULT STDMETHODCALLTYPE put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) override;
  HRESULT STDMETHODCALLTYPE get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) override;
  HRESULT STDMETHODCALLTYPE put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) override;

 private:
  // The constructor has to be public for std::make_unique, but code outside the class cannot name
  // this tag and is sent to create instead.
  struct Made {};

 public:
  EnvironmentOptions(Made, const EnvironmentSettings& settings);

 private:
  // The private destructor stops outside code from deleting the object or putting it on the stack
  // while references remain; the friend lets a std::unique_ptr still destroy it.
  friend struct std::default_delete<EnvironmentOptions>;
  ~EnvironmentOptions() = default;

  // Starts at one for the creator's own reference, which a smart pointer must adopt without adding
  // another, or the count never comes down to zero.
  std::atomic<ULONG> references_{1};
  std::wstring browserArguments_;
  std::wstring language_;
  std::wstring targetVersion_ = kTargetCompatibleBrowserVersion;
  BOOL singleSignOn_ = FALSE;
  BOOL exclusiveFolderAccess_ = FALSE;
  BOOL customCrashReporting_ = FALSE;
  // TRUE is the runtime's own default here, unlike the flags around it; FALSE would turn tracking
  // prevention off.
  BOOL trackingPrevention_ = TRUE;
  BOOL browserExtensions_ = FALSE;
  // Read together with the channels below: the search goes from the most stable allowed channel
  // towards the least and takes the first one installed.
  COREWEBVIEW2_CHANNEL_SEARCH_KIND channelSearch_ = COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE;
  COREWEBVIEW2_RELEASE_CHANNELS releaseChannels_ = static_cast<COREWEBVIEW2_RELEASE_CHANNELS>(
      COREWEBVIEW2_RELEASE_CHANNELS_STABLE | COREWEBVIEW2_RELEASE_CHANNELS_BETA |
      COREWEBVIEW2_RELEASE_CHANNELS_DEV | COREWEBVIEW2_RELEASE_CHANNELS_CANARY);
  COREWEBVIEW2_SCROLLBAR_STYLE scrollBars_ = COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
};

}  // namespace marovel
