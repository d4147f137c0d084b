#pragma once

#include <cstddef>

#include "base/result.h"
#include "base/scheme_request.h"
#include "bridge/wire/invoke_request.h"
#include "bridge/wire/invoke_types.h"

namespace marovel {

// What the bridge scheme does with a request, decided by its method alone.
enum class SchemeRequestKind { Preflight, Call, MethodNotAllowed };
SchemeRequestKind schemeRequestKind(const SchemeRequest& request);

// A POST to the bridge scheme with its headers read and its body not yet.
// What a call's content type makes of its body.
enum class CallBodyType { Json, Bytes, Unsupported };

struct SchemeCall {
  InvokeRequest request;  // everything but the body and the header list
  CallBodyType bodyType = CallBodyType::Bytes;
  std::string contentTypeText;  // as the page wrote it, for an unsupported type's failure text
};

// Reads the headers of a POST to the bridge scheme. Checks run in a fixed order and the first
// failure's text becomes the 500 reply the page's error callback receives. The header list
// itself is not copied: the caller hands it to the call once the call is let through.
Result<SchemeCall> readSchemeCallHeaders(const SchemeRequest& request);

// A call's body as read: its value, and how many bytes the page sent for it.
struct SchemeCallBody {
  InvokeBody value;
  std::size_t bytes = 0;
};

// Reads the body of a call whose headers were read, within the call limits: the two halves
// below, one after the other.
Result<SchemeCallBody> readSchemeCallBody(const SchemeCall& call, const SchemeBody& body);

// How much of a body startSchemeCallBody reads: a body that ends within it is whole.
inline constexpr std::size_t kCallBodyStartBytes = std::size_t{256} * 1024;

// The first kCallBodyStartBytes of a call's body, or all of a shorter one; refused before
// reading when the call's content type is not one the bridge takes.
Result<std::string> startSchemeCallBody(const SchemeCall& call, const SchemeBody& body);
// Reads on from `start`, what startSchemeCallBody read, to the whole body within the call
// limits, and makes of it what the content type says. Any thread the body may be read on.
Result<SchemeCallBody> finishSchemeCallBody(CallBodyType type, const SchemeBody& body,
                                            std::string start);

// Replies of the bridge scheme. Each carries the CORS headers that let any page read it.
SchemeResponse preflightReply();
SchemeResponse methodNotAllowedReply();
SchemeResponse unreadableRequestReply(const std::string& message);
SchemeResponse viewGoneReply();
SchemeResponse invokeReply(InvokeResponse response);

}  // namespace marovel
