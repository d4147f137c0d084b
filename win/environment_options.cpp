/*
 * Implements the options object through which WebView2 asks how to set up its environment. The
 * constructor copies part of the state from EnvironmentSettings, and the runtime then finds each
 * options interface through QueryInterface and reads the values with the getters. Setters
 * overwrite the same fields, so a later get returns what was last put. Strings leave as fresh
 * copies the caller owns, while flags and enums are copied by value. Custom scheme registrations
 * are the exception: the list is reported as empty and cannot be set.
 */
#include "win/environment_options.h"

#include <cstring>

namespace marovel {
namespace {

// The runtime frees what a getter returns with CoTaskMemFree.
HRESULT copyOut(const std::wstring& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  // The extra character is the terminator: "en-GB" has 5 characters, so 6 are copied, which is 12
  // bytes with Windows' two-byte wchar_t.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *value = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  // On failure the out parameter has already been set to null, so the caller has nothing to free.
  if (*value == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*value, text.c_str(), bytes);
  return S_OK;
}

// T is deduced from both arguments, so a field whose type differs from the out parameter's is a
// compile error rather than a silent conversion.
template <typename T>
HRESULT valueOut(T stored, T* value) {
  if (value == nullptr) return E_POINTER;
  *value = stored;
  return S_OK;
}

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> EnvironmentOptions::create(
    const EnvironmentSettings& settings) {
  // Made{} is the constructor's tag argument. Ownership passes from the unique_ptr to COM counting
  // here: adopt adds no reference, so the returned ComPtr holds the one the object was constructed
  // with.
  auto* options = std::make_unique<EnvironmentOptions>(Made{}, settings).release();
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(
      static_cast<ICoreWebView2EnvironmentOptions*>(options));
}

// Only these four fields come from the settings; the others keep their declared initial values
// until a setter changes them. The bools are turned into BOOL and enum values here so that the
// getters can hand them out unchanged.
EnvironmentOptions::EnvironmentOptions(Made, const EnvironmentSettings& settings)
    : browserArguments_(settings.browserArguments),
      language_(settings.language),
      browserExtensions_(settings.browserExtensions ? TRUE : FALSE),
      scrollBars_(settings.fluentOverlayScrollBars ? COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY
                                                   : COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT) {}

// Each options interface is a separate base with its own vtable pointer, so every branch must cast
// to exactly the interface asked for; returning `this` under another one would make the caller use
// the wrong vtable. A newly supported interface needs its own branch here, or the runtime cannot
// find it.
HRESULT STDMETHODCALLTYPE EnvironmentOptions::QueryInterface(REFIID id, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // IUnknown is answered through the first interface every time, because COM compares IUnknown
  // pointers to tell whether two interfaces belong to the same object.
  if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions)) {
    *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
  } else if (IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions2)) {
    *object = static_cast<ICoreWebView2EnvironmentOptions2*>(this);
  } else if (IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions3)) {
    *object = static_cast<ICoreWebView2EnvironmentOptions3*>(this);
  } else if (IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions4)) {
    *object = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
  } else if (IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions5)) {
    *object = static_cast<ICoreWebView2EnvironmentOptions5*>(this);
  } else if (IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions6)) {
    *object = static_cast<ICoreWebView2EnvironmentOptions6*>(this);
  } else if (IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions7)) {
    *object = static_cast<ICoreWebView2EnvironmentOptions7*>(this);
  } else if (IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions8)) {
    *object = static_cast<ICoreWebView2EnvironmentOptions8*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // Reached only when a branch matched: the caller receives a reference of its own and must
  // release it, whereas the E_NOINTERFACE path leaves the count alone and the out pointer null.
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE EnvironmentOptions::AddRef() { return ++references_; }

ULONG STDMETHODCALLTYPE EnvironmentOptions::Release() {
  const ULONG left = --references_;
  // Deletes the object through a temporary unique_ptr; the count was copied into `left` first
  // because the member is gone by the return.
  if (left == 0) std::unique_ptr<EnvironmentOptions>{this};
  return left;
}

HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) {
  return copyOut(browserArguments_, value);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
  // A null pointer must not reach the wstring assignment, which would read through it. The text is
  // copied, so the caller may free its buffer after the call.
  browserArguments_ = value != nullptr ? value : L"";
  return S_OK;
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_Language(LPWSTR* value) {
  return copyOut(language_, value);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_Language(LPCWSTR value) {
  language_ = value != nullptr ? value : L"";
  return S_OK;
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
  return copyOut(targetVersion_, value);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) {
  targetVersion_ = value != nullptr ? value : L"";
  return S_OK;
}
HRESULT STDMETHODCALLTYPE
EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
  return valueOut(singleSignOn_, allow);
}
HRESULT STDMETHODCALLTYPE
EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) {
  singleSignOn_ = allow;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_ExclusiveUserDataFolderAccess(BOOL* value) {
  return valueOut(exclusiveFolderAccess_, value);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_ExclusiveUserDataFolderAccess(BOOL value) {
  exclusiveFolderAccess_ = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_IsCustomCrashReportingEnabled(BOOL* value) {
  return valueOut(customCrashReporting_, value);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_IsCustomCrashReportingEnabled(BOOL value) {
  customCrashReporting_ = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::GetCustomSchemeRegistrations(
    UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) {
  // Both out parameters are checked before either is written, so a failed call changes nothing.
  if (count == nullptr || registrations == nullptr) return E_POINTER;
  *count = 0;
  *registrations = nullptr;
  // Success with a zero count and a null array tells the caller there are no registrations,
  // leaving no array to free.
  return S_OK;
}
HRESULT STDMETHODCALLTYPE
EnvironmentOptions::SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) {
  // The shell's schemes are served by request interception, never registered.
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_EnableTrackingPrevention(BOOL* value) {
  return valueOut(trackingPrevention_, value);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_EnableTrackingPrevention(BOOL value) {
  trackingPrevention_ = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::get_AreBrowserExtensionsEnabled(BOOL* value) {
  return valueOut(browserExtensions_, value);
}
HRESULT STDMETHODCALLTYPE EnvironmentOptions::put_AreBrowserExtensionsEnabled(BOOL value) {
  browserExtensions_ = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE
EnvironmentOptions::get_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND* value) {
  return valueOut(channelSearch_, value);
}
HRESULT STDMETHODCALLTYPE
EnvironmentOptions::put_ChannelSearchKind(COREWEBVIEW2_CHANNEL_SEARCH_KIND value) {
  channelSearch_ = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE
EnvironmentOptions::get_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS* value) {
  return valueOut(releaseChannels_, value);
}
HRESULT STDMETHODCALLTYPE
EnvironmentOptions::put_ReleaseChannels(COREWEBVIEW2_RELEASE_CHANNELS value) {
  releaseChannels_ = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE
EnvironmentOptions::get_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE* value) {
  return valueOut(scrollBars_, value);
}
HRESULT STDMETHODCALLTYPE
EnvironmentOptions::put_ScrollBarStyle(COREWEBVIEW2_SCROLLBAR_STYLE value) {
  scrollBars_ = value;
  return S_OK;
}

}  // namespace marovel
