#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "app/application.h"
#include "app/shell_modules.h"
#include "base/result.h"
#include "base/shell_platform.h"
#include "bridge/channels/channel_data_queue.h"
#include "bridge/modules/module_registry.h"
#include "bridge/wire/invoke_types.h"

namespace marovel {

// Only the benchmark's copy of the program registers this module: its one command sends a page
// a block of bytes through a channel, so the benchmark can time a large result the way commands
// deliver one. The shipped program does not even link it.
inline constexpr std::string_view kBenchModuleName = "bench";
// The largest block a page may ask for: enough for the benchmark's 10 MB, and a bound on what
// one call can make the shell allocate.
inline constexpr std::size_t kMaxBenchBytes = std::size_t{64} * 1024 * 1024;

// What `plugin:bench|bytes` is asked: {"size": bytes, "onBytes": "__CHANNEL__:<id>"}.
struct BenchBytesRequest {
  std::size_t size = 0;
  std::uint32_t channelId = 0;
};

// Reads the call's arguments; a size over kMaxBenchBytes is refused before anything is made.
Result<BenchBytesRequest> readBenchBytesRequest(const InvokeBody& body);

// The module; its bytes travel on the page's channel through `queue`, into the view the call
// came from. The block is made and sent by `offUiThread`, as a command making a large result
// does its work; empty, on the thread of the call. The platform must outlive the module.
Module makeBenchModule(ShellPlatform& platform, std::shared_ptr<ChannelDataQueue> queue,
                       std::function<void(std::function<void()>)> offUiThread = {});

// Registers the module over the shell's channel data queue.
Result<void> registerBenchModule(Application& app, ShellPlatform& platform,
                                 ShellServices& services);

}  // namespace marovel
