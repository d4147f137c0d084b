#pragma once

#include <string>

namespace marovel {

inline constexpr const char* kMissingRuntimeError =
    "Could not find the webview runtime, make sure it is installed";
inline constexpr const wchar_t* kRuntimeDownloadPage =
    L"https://developer.microsoft.com/microsoft-edge/webview2/";

// The task dialog's text, the download page's address written as its link.
std::wstring missingRuntimeDialogText();

// Tells the user that the WebView2 runtime is missing and where to get it: a task dialog with
// no owner, the error icon and OK; Esc and the close box dismiss it, the link opens the page in
// the user's browser. Returns when it is dismissed.
void showMissingRuntimeDialog();

}  // namespace marovel
