#include "win/missing_runtime_dialog.h"

#include "win/windows_api.h"

// These assume windows.h before them.
#include <commctrl.h>

namespace marovel {
namespace {

HRESULT CALLBACK onDialogNotification(HWND, UINT notification, WPARAM, LPARAM lParam, LONG_PTR) {
  if (notification == TDN_HYPERLINK_CLICKED) {
    // The link is the dialog's own text, never a page's.
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<const wchar_t*>(lParam), nullptr, nullptr,
                  SW_SHOWNORMAL);
  }
  return S_OK;
}

}  // namespace

std::wstring missingRuntimeDialogText() {
  const std::wstring page = kRuntimeDownloadPage;
  return L"Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from "
         L"<A HREF=\"" +
         page + L"\">" + page +
         L"</A>\n\nYou may have it installed on another user account, but it is not available "
         L"for this one.\n";
}

void showMissingRuntimeDialog() {
  const std::wstring text = missingRuntimeDialogText();
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = nullptr;
  config.hInstance = GetModuleHandleW(nullptr);
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = text.c_str();
  config.pfCallback = onDialogNotification;
  // Whatever the user answers, start-up ends after it.
  TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace marovel
