#include "bridge/bridge_receiver.h"

#include <memory>

#include "base/url.h"
#include "bridge/callback_script.h"
#include "bridge/posted_message_reader.h"
#include "bridge/scheme_request_reader.h"

namespace marovel {

BridgeReceiver::BridgeReceiver(BridgeReceiverParts parts)
    : platform_(parts.platform),
      windowOfView_(std::move(parts.windowOfView)),
      channelSend_(std::move(parts.channelSend)),
      dispatcher_(std::move(parts.invokeKey), std::move(parts.originContext), parts.gate,
                  parts.registry, std::move(parts.errorLine)) {}

void BridgeReceiver::handleSchemeRequest(const std::string& viewLabel, SchemeRequest request,
                                         SchemeResponder respond) const {
  switch (schemeRequestKind(request)) {
    case SchemeRequestKind::Preflight:
      respond(preflightReply());
      return;
    case SchemeRequestKind::MethodNotAllowed:
      respond(methodNotAllowedReply());
      return;
    case SchemeRequestKind::Call:
      break;
  }
  const auto windowLabel = windowOfView_(viewLabel);
  if (!windowLabel) {
    respond(viewGoneReply());
    return;
  }
  auto call = readSchemeRequest(request);
  if (!call) {
    respond(unreadableRequestReply(call.error().message));
    return;
  }
  InvokeResponder responder(
      [respond = std::move(respond)](InvokeResponse response) { respond(invokeReply(response)); });
  dispatcher_.dispatch(std::move(*call), CallSource{*windowLabel, viewLabel}, std::move(responder));
}

void BridgeReceiver::handlePostedMessage(const std::string& viewLabel, std::string_view text,
                                         std::string_view documentUrl) const {
  const auto windowLabel = windowOfView_(viewLabel);
  // The view always names the posting document; a message without a readable one is ignored.
  if (!windowLabel || !parseAbsoluteUrl(documentUrl)) return;
  auto call = readPostedMessage(text, documentUrl);
  if (!call) {
    platform_.evaluateScript(viewLabel, consoleErrorScript(call.error().message));
    return;
  }
  const PostedCallAnswer answer{
      call->request.callbackId, call->request.errorId,
      !call->customProtocolIpcBlocked && call->request.cmd != kChannelFetchCommand};
  CallbackChannelSend sendThroughChannel;
  if (channelSend_) {
    sendThroughChannel = [send = channelSend_, viewLabel](std::uint32_t id, InvokeResponse result) {
      send(viewLabel, id, std::move(result));
    };
  }
  InvokeResponder responder(
      [&platform = platform_, viewLabel, answer, sendThroughChannel](InvokeResponse response) {
        answerPostedCall(
            answer, std::move(response),
            [&platform, &viewLabel](std::string script) {
              platform.evaluateScript(viewLabel, std::move(script));
            },
            sendThroughChannel);
      });
  dispatcher_.dispatch(std::move(call->request), CallSource{*windowLabel, viewLabel},
                       std::move(responder));
}

}  // namespace marovel
