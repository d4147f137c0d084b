#include "hooks/bench_bytes_command.h"

#include <memory>
#include <string>
#include <utility>

#include "bridge/channels/channel.h"
#include "bridge/wire/command_arguments.h"

namespace marovel {

Result<BenchBytesRequest> readBenchBytesRequest(const InvokeBody& body) {
  const CommandArguments arguments("bytes", body);
  // A u32 already bounds the size to 4 GiB before anything is checked against the limit.
  auto size = arguments.required<std::uint32_t>("size");
  if (!size) return size.error();
  if (*size > kMaxBenchBytes) return Error{"size is over " + std::to_string(kMaxBenchBytes)};
  auto channelId = arguments.required<std::uint32_t>("onBytes", readChannelArgument);
  if (!channelId) return channelId.error();
  return BenchBytesRequest{*size, *channelId};
}

Module makeBenchModule(ShellPlatform& platform, std::shared_ptr<ChannelDataQueue> queue,
                       std::function<void(std::function<void()>)> offUiThread) {
  Module module;
  module.name = std::string(kBenchModuleName);
  module.commands = {"bytes"};
  module.run = [&platform, queue = std::move(queue),
                offUiThread = std::move(offUiThread)](CommandCall call) {
    auto request = readBenchBytesRequest(call.body);
    if (!request) {
      call.responder.fail(request.error().message);
      return;
    }
    const PageChannel channel(ChannelTarget{&platform, queue, call.viewLabel}, request->channelId);
    // The block is made only once the queue has room for it: a page asking for more than its
    // view may have waiting gets the refusal and costs nothing.
    auto room = channel.roomForBytes(request->size);
    if (!room) {
      call.responder.fail(room.error().message);
      return;
    }
    auto make = [channel, size = request->size, responder = call.responder,
                 room = std::make_shared<ChannelRoom>(std::move(*room))] {
      channel.send(RawBytes{std::string(size, 'b')}, std::move(*room));
      responder.respond(InvokeSuccessJson{"null"});
    };
    if (offUiThread) {
      offUiThread(std::move(make));
    } else {
      make();
    }
  };
  return module;
}

Result<void> registerBenchModule(Application& app, ShellPlatform& platform,
                                 ShellServices& services) {
  return app.modules().registerModule(
      makeBenchModule(platform, services.channels, app.workers().submitter()),
      app.settings().moduleSettings);
}

}  // namespace marovel
