#pragma once

#include "win/webview2_api.h"

#include <string>
#include <vector>

#include "win/ui_thread_bound.h"
#include "window/intercepted_schemes.h"

namespace marovel {

// WebView2 serves no custom scheme: pages reach each of the view's schemes S at
// http://S.localhost (https with the view's useHttpsScheme), and the view intercepts those
// requests.

// The patterns to hand AddWebResourceRequestedFilter, one per scheme.
std::vector<std::wstring> webResourceFilters(const InterceptedSchemes& schemes);

// Hands a request the view intercepted to the handler of the scheme it reaches, as the core's
// record with its address as "S://localhost/...", and the handler's reply back to the runtime
// as the request's response, on the UI thread whichever thread replies; a reply given on the
// UI thread goes back at once. The body is read only if the handler asks for it, within the
// size it names. A request that cannot be converted (an address on no scheme of the view,
// headers beyond the bounds) is answered at once with 400 and the reason as text.
// UI thread, inside the WebResourceRequested event; `environment` makes the responses.
void handOverWebResourceRequest(ICoreWebView2WebResourceRequestedEventArgs* args,
                                ICoreWebView2Environment* environment, const std::string& viewLabel,
                                const InterceptedSchemes& schemes,
                                const UiThreadPoster& postToUiThread);

}  // namespace marovel
