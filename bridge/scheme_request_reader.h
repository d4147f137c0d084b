#pragma once

#include "base/result.h"
#include "base/scheme_request.h"
#include "bridge/invoke_request.h"
#include "bridge/invoke_types.h"

namespace marovel {

// What the bridge scheme does with a request, decided by its method alone.
enum class SchemeRequestKind { Preflight, Call, MethodNotAllowed };
SchemeRequestKind schemeRequestKind(const SchemeRequest& request);

// Reads a POST to the bridge scheme into an invoke request. Checks run in a fixed order and
// the first failure's text becomes the 500 reply the page's error callback receives.
Result<InvokeRequest> readSchemeRequest(const SchemeRequest& request);

// Replies of the bridge scheme. Each carries the CORS headers that let any page read it.
SchemeResponse preflightReply();
SchemeResponse methodNotAllowedReply();
SchemeResponse unreadableRequestReply(const std::string& message);
SchemeResponse viewGoneReply();
SchemeResponse invokeReply(const InvokeResponse& response);

}  // namespace marovel
