#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "base/scheme_request.h"

namespace marovel {

// Hands a request of a registered scheme to `handler` as the core's record, and the handler's
// reply back to the engine as its response, on the UI thread whichever thread replies. The
// body is read only if the handler asks for it, within the size it names. A request that
// cannot be converted is answered at once with 400 and the reason.
void handOverSchemeRequest(WebKitURISchemeRequest* request, const std::string& viewLabel,
                           const SchemeHandler& handler);

}  // namespace marovel
