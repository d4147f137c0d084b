#pragma once

namespace marovel {

inline constexpr const char* kMissingRuntimeError =
    "Could not find the webview runtime, make sure it is installed";

// Tells the user that WebKitGTK is missing and how to get it; returns when dismissed.
void showMissingRuntimeDialog();

}  // namespace marovel
