#include "bridge/bridge_receiver.h"

#include <limits>
#include <memory>

#include "base/url.h"
#include "bridge/page_scripts/callback_expressions.h"
#include "bridge/page_scripts/callback_script.h"
#include "bridge/wire/bounded_json.h"
#include "bridge/wire/call_limits.h"
#include "bridge/wire/invoke_key_check.h"
#include "bridge/wire/posted_message_reader.h"
#include "bridge/wire/scheme_request_reader.h"

namespace marovel {

BridgeReceiver::BridgeReceiver(BridgeReceiverParts parts)
    : platform_(parts.platform),
      invokeKey_(std::move(parts.invokeKey)),
      windowOfView_(std::move(parts.windowOfView)),
      channelSend_(std::move(parts.channelSend)),
      dispatcher_(std::move(parts.originContext), parts.gate, parts.registry),
      keyMismatches_(std::move(parts.errorLine)),
      budget_(std::move(parts.waitingDeliveries)),
      offUiThread_(std::move(parts.offUiThread)) {}

bool BridgeReceiver::checkKey(const std::string& viewLabel, std::string_view received) const {
  if (invokeKeysMatch(invokeKey_, received)) return true;
  keyMismatches_.record(viewLabel, invokeKey_, received);
  return false;
}

void BridgeReceiver::documentChanged(const std::string& viewLabel) const {
  keyMismatches_.documentChanged(viewLabel);
}

std::size_t BridgeReceiver::unloggedKeyMismatches(const std::string& viewLabel) const {
  return keyMismatches_.unwritten(viewLabel);
}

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
  auto call = readSchemeCallHeaders(request);
  if (!call) {
    respond(unreadableRequestReply(call.error().message));
    return;
  }
  if (!checkKey(viewLabel, call->request.invokeKey)) {
    // Finished, so the engine lets the request go, but as a failed load the page cannot read.
    respond(failedLoadResponse());
    return;
  }
  // A channel fetch is how the page takes what is parked for it: refused, the message would be
  // lost to the page and stay parked, so it is let through whatever the view has in hand.
  const bool fetch = call->request.cmd == kChannelFetchCommand;
  if (auto admitted = fetch ? success() : budget_.admit(viewLabel); !admitted) {
    respond(invokeReply(InvokeFailure{admitted.error().message}));
    return;
  }
  auto start = startSchemeCallBody(*call, request.body);
  if (!start) {
    respond(unreadableRequestReply(start.error().message));
    return;
  }
  // A body that did not end within its start is read on and decoded (its JSON parsed) by a
  // worker, so the UI thread stays free for the window meanwhile; the call then waits its turn
  // among the view's other calls.
  const bool whole = start->size() < kCallBodyStartBytes;
  call->request.headers = std::move(request.headers);
  const CallSource source{*windowLabel, viewLabel};
  auto finish = [this, source, type = call->bodyType, body = std::move(request.body),
                 start = std::move(*start), call = std::move(call->request),
                 respond = std::move(respond)]() mutable {
    auto read = finishSchemeCallBody(type, body, std::move(start));
    auto held = read ? budget_.hold(source.viewLabel, read->bytes) : CallBudget::Hold{};
    return [this, source, read = std::move(read), call = std::move(call), held = std::move(held),
            respond = std::move(respond)]() mutable {
      if (!read) {
        respond(unreadableRequestReply(read.error().message));
        return;
      }
      call.body = std::move(read->value);
      InvokeResponder responder(
          [respond = std::move(respond), held = std::move(held)](InvokeResponse response) {
            respond(invokeReply(std::move(response)));
          });
      dispatcher_.dispatch(std::move(call), source, std::move(responder));
    };
  };
  readInTurn(viewLabel, !whole, std::move(finish));
}

void BridgeReceiver::handlePostedMessage(const std::string& viewLabel, std::string_view text,
                                         std::string_view documentUrl) const {
  const auto windowLabel = windowOfView_(viewLabel);
  // The view always names the posting document; a message without a readable one is ignored.
  if (!windowLabel) return;
  auto documentAddress = parseAbsoluteUrl(documentUrl);
  if (!documentAddress) return;
  // Judged by the document's origin, as a scheme call is by its Origin header: what a page may
  // do must not depend on which transport it makes the bridge use. A document of an opaque
  // origin, whose scheme calls the shell cannot read either, gets nothing.
  auto pageOrigin = originAddress(*documentAddress);
  if (!pageOrigin) return;
  if (text.size() > kMaxCallBodyBytes) {
    checkKey(viewLabel, {});  // too long to look for a key in: counted as a call without one
    return;
  }
  const JsonScan scan = scanJson(text, kPostedInvokeKeyField, kPostedErrorIdField);
  if (!checkKey(viewLabel, scan.field.value_or(std::string()))) return;
  if (auto admitted = budget_.admit(viewLabel); !admitted) {
    refusePostedCall(viewLabel, scan.number, admitted.error().message);
    return;
  }
  auto held = budget_.hold(viewLabel, text.size());
  // As with a scheme call: a long message is parsed by a worker, and the call waits its turn.
  const bool large = text.size() >= kCallBodyStartBytes;
  auto read = [this, viewLabel, window = *windowLabel, origin = std::move(*pageOrigin),
               text = std::string(text), held = std::move(held)]() mutable {
    auto call = readPostedMessage(text, origin.text);
    return [this, viewLabel, window = std::move(window), origin = std::move(origin),
            call = std::move(call), held = std::move(held)]() mutable {
      runPostedCall(CallSource{window, viewLabel}, std::move(origin), std::move(call),
                    std::move(held));
    };
  };
  readInTurn(viewLabel, large, std::move(read));
}

void BridgeReceiver::readInTurn(const std::string& viewLabel, bool large, ReadCall read) const {
  const CallOrder::Place place = order_.take(viewLabel);
  if (!large || !offUiThread_) {
    order_.ready(viewLabel, place, read());
    return;
  }
  offUiThread_([this, viewLabel, place, read = std::move(read)] {
    platform_.postToUiThread([this, viewLabel, place, run = read()]() mutable {
      order_.ready(viewLabel, place, std::move(run));
    });
  });
}

void BridgeReceiver::runPostedCall(const CallSource& source, Url pageOrigin,
                                   Result<PostedCall> call, CallBudget::Hold held) const {
  const std::string& viewLabel = source.viewLabel;
  if (!call) {
    platform_.evaluateScript(viewLabel, consoleErrorScript(call.error().message));
    return;
  }
  call->request.pageAddress = std::move(pageOrigin);
  const PostedCallAnswer answer{
      call->request.callbackId, call->request.errorId,
      !call->customProtocolIpcBlocked && call->request.cmd != kChannelFetchCommand};
  CallbackChannelSend sendThroughChannel;
  if (channelSend_) {
    sendThroughChannel = [send = channelSend_, viewLabel](std::uint32_t id, InvokeResponse result) {
      send(viewLabel, id, std::move(result));
    };
  }
  InvokeResponder responder([&platform = platform_, viewLabel, answer, sendThroughChannel,
                             held = std::move(held)](InvokeResponse response) {
    answerPostedCall(
        answer, std::move(response),
        [&platform, &viewLabel](std::string script) {
          platform.evaluateScript(viewLabel, std::move(script));
        },
        sendThroughChannel);
  });
  dispatcher_.dispatch(std::move(call->request), source, std::move(responder));
}

void BridgeReceiver::refusePostedCall(const std::string& viewLabel,
                                      std::optional<std::uint64_t> errorId,
                                      const std::string& message) const {
  const auto evaluate = [this, &viewLabel](std::string script) {
    platform_.evaluateScript(viewLabel, std::move(script));
  };
  if (!errorId || *errorId > std::numeric_limits<std::uint32_t>::max()) {
    evaluate(consoleErrorScript(message));
    return;
  }
  answerPostedCall(PostedCallAnswer{0, static_cast<std::uint32_t>(*errorId), false},
                   InvokeFailure{message}, evaluate, {});
}

}  // namespace marovel
