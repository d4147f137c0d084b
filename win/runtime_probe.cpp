#include "win/runtime_probe.h"

#include "win/webview2_api.h"

#include <memory>

namespace marovel {

bool webView2RuntimeAvailable() {
  wchar_t* version = nullptr;
  const HRESULT result = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(version, CoTaskMemFree);
  // Older loaders answer S_OK with no version when nothing is installed.
  return SUCCEEDED(result) && version != nullptr;
}

}  // namespace marovel
