/*
 * Delivers the outcome of a posted call to the page. A failure becomes a script on the error id; a
 * success goes to a callback channel or into a script on the success id, depending on the open
 * route and the shape of the value. Success text that is not JSON is reported on the error id
 * instead.
 */
#include "bridge/page_scripts/callback_script.h"

#include "bridge/page_scripts/callback_expressions.h"
#include "bridge/page_scripts/script_assembly.h"
#include "bridge/wire/json_text.h"

namespace marovel {
namespace {

bool isObjectOrArrayText(std::string_view jsonText) {
  return !jsonText.empty() && (jsonText.front() == '{' || jsonText.front() == '[');
}

// The script for `id`, or, when the value is not JSON, the error callback with the reason.
std::string scriptOrFailure(const PostedCallAnswer& call, std::uint32_t id,
                            std::string_view value) {
  auto script = callbackScript(id, value);
  if (script) return std::move(*script);
  // The error here is a fixed message that jsonText writes as a JSON string, so the second result
  // is dereferenced without a check.
  return *callbackScript(call.errorId, jsonText(script.error().message));
}

}  // namespace

Result<std::string> callbackScript(std::uint32_t id, std::string_view jsonText,
                                   const CallbackScriptLimits& limits) {
  if (!nlohmann::json::accept(jsonText)) {
    return Error{"the result is not valid JSON text"};
  }
  std::string value;
  // With the default limits, an object of 10240 bytes stays a literal and one of 10241 goes
  // through JSON.parse. Strings and numbers stay literals at whatever size.
  if (jsonText.size() > limits.jsonParseAbove && isObjectOrArrayText(jsonText)) {
    std::string escaped = escapeForSingleQuotedString(jsonText);
    if (escaped.size() < limits.escapedLimit) value = "JSON.parse('" + escaped + "')";
  }
  // Empty means JSON.parse was not chosen or the escaped text was too long; accepted JSON is never
  // empty itself.
  if (value.empty()) value = jsonText;
  return runCallbackCall(id, value);
}

void answerPostedCall(const PostedCallAnswer& call, InvokeResponse response,
                      const std::function<void(std::string script)>& evaluate,
                      const CallbackChannelSend& sendThroughChannel) {
  const bool useChannel = call.channelRouteOpen && static_cast<bool>(sendThroughChannel);
  if (const auto* failure = std::get_if<InvokeFailure>(&response)) {
    evaluate(scriptOrFailure(call, call.errorId, jsonText(failure->value)));
    return;
  }
  if (const auto* json = std::get_if<InvokeSuccessJson>(&response)) {
    // Scalars such as `5` or `"ok"` go by script even when the channel is open.
    if (useChannel && isObjectOrArrayText(json->jsonText)) {
      sendThroughChannel(call.callbackId, std::move(response));
      return;
    }
    evaluate(scriptOrFailure(call, call.callbackId, json->jsonText));
    return;
  }
  // This reference points into the response, so it must not be read after the move below.
  const auto& bytes = std::get<InvokeSuccessBytes>(response);
  if (useChannel) {
    sendThroughChannel(call.callbackId, std::move(response));
    return;
  }
  evaluate(scriptOrFailure(call, call.callbackId, byteArrayLiteral(bytes.bytes)));
}

}  // namespace marovel
