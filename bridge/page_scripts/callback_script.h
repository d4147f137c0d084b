#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "bridge/wire/invoke_types.h"

namespace marovel {

// Above `jsonParseAbove` bytes, object and array texts are written as JSON.parse('...'), which
// engines parse much faster than a literal of the same size; escaped forms of
// `escapedLimit` bytes or more stay literals because engines cap string length.
struct CallbackScriptLimits {
  std::size_t jsonParseAbove = 10240;
  std::size_t escapedLimit = (std::size_t{1} << 30) - 2;
};

// `window.__SHELL_INTERNALS__.runCallback(<id>, <value>)`. Fails when `jsonText` is not JSON.
Result<std::string> callbackScript(std::uint32_t id, std::string_view jsonText,
                                   const CallbackScriptLimits& limits = {});

// Hands a posted call's successful result to a callback channel on the call's success id.
using CallbackChannelSend = std::function<void(std::uint32_t callbackId, InvokeResponse result)>;

// Everything answering a posted call needs to know about it.
struct PostedCallAnswer {
  std::uint32_t callbackId = 0;
  std::uint32_t errorId = 0;
  // Channels are fetched over the scheme, so they serve only pages whose scheme works, and
  // never the fetch command's own reply.
  bool channelRouteOpen = false;
};

// Answers a posted call: a callback script to evaluate in the page, or a hand-over to the
// channel (when `sendThroughChannel` is set and the route is open).
void answerPostedCall(const PostedCallAnswer& call, InvokeResponse response,
                      const std::function<void(std::string script)>& evaluate,
                      const CallbackChannelSend& sendThroughChannel);

}  // namespace marovel
