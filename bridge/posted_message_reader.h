#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "bridge/invoke_request.h"

namespace marovel {

// A call that arrived as a message posted by the page.
struct PostedCall {
  InvokeRequest request;
  // The page sent this call by posting because the scheme failed it before; its answer must
  // not depend on the scheme either.
  bool customProtocolIpcBlocked = false;
};

// Reads the posted text. A failure's message is for the page console (`consoleErrorScript`).
Result<PostedCall> readPostedMessage(std::string_view text, std::string_view documentUrl);

// `console.error(<message>)`, the message written as a JSON string literal.
std::string consoleErrorScript(std::string_view message);

}  // namespace marovel
