#include "win/runtime_probe.h"

#include "win/webview2_api.h"

#include "win/task_memory_text.h"

namespace marovel {

bool webView2RuntimeAvailable() {
  TaskMemoryText version;
  const HRESULT result = GetAvailableCoreWebView2BrowserVersionString(nullptr, version.put());
  // Older loaders answer S_OK with no version when nothing is installed.
  return SUCCEEDED(result) && !version.empty();
}

}  // namespace marovel
