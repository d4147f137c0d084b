/*
 * Makes the module whose `fetch` command hands a page a queued channel body. The data id comes
 * from a request header, the body from the queue under the calling view's label and that id, and
 * the answer is JSON text or raw bytes to match the body.
 */
#include "bridge/modules/channel_module.h"

#include <utility>

#include "bridge/wire/decimal_u32.h"

namespace marovel {
namespace {

InvokeResponse asResponse(ChannelBody body) {
  if (auto* json = std::get_if<ChannelJson>(&body)) {
    return InvokeSuccessJson{std::move(json->jsonText)};
  }
  return InvokeSuccessBytes{std::move(std::get<RawBytes>(body).bytes)};
}

void fetch(ChannelDataQueue& queue, const CommandCall& call) {
  const std::string* header = findHeader(call.headers, kChannelIdHeader);
  // A header that does not parse ends in the same failure as a missing one.
  const auto dataId = header ? parseDecimalU32(*header) : std::nullopt;
  if (!dataId) {
    call.responder.fail("missing channel id header");
    return;
  }
  auto body = queue.take(call.viewLabel, *dataId);
  if (!body) {
    call.responder.fail("data not found");
    return;
  }
  call.responder.respond(asResponse(std::move(*body)));
}

}  // namespace

Module makeChannelModule(std::shared_ptr<ChannelDataQueue> queue) {
  Module module;
  module.name = std::string(kChannelModuleName);
  module.commands = {"fetch"};
  module.run = [queue = std::move(queue)](CommandCall call) { fetch(*queue, call); };
  return module;
}

}  // namespace marovel
