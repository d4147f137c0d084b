#pragma once

namespace marovel {

// Whether Microsoft's loader finds a WebView2 runtime for this user, by its own rules (its
// environment variables, policies and the installed channels); asked once at start.
bool webView2RuntimeAvailable();

}  // namespace marovel
