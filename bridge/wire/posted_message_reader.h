#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "bridge/wire/invoke_request.h"

namespace marovel {

// A call that arrived as a message posted by the page.
struct PostedCall {
  InvokeRequest request;
  // The page sent this call by posting because the scheme failed it before; its answer must
  // not depend on the scheme either.
  bool customProtocolIpcBlocked = false;
};

// The top-level field of a posted message that carries the invoke key.
inline constexpr std::string_view kPostedInvokeKeyField = "__SHELL_INVOKE_KEY__";
// The top-level field of a posted message that carries the error callback id.
inline constexpr std::string_view kPostedErrorIdField = "error";

// Reads the posted text, within the call limits. A failure's message is for the page console
// (`consoleErrorScript`).
Result<PostedCall> readPostedMessage(std::string_view text, std::string_view documentUrl);

}  // namespace marovel
