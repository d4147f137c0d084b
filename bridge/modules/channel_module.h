#pragma once

#include <memory>
#include <string_view>

#include "bridge/channels/channel_data_queue.h"
#include "bridge/modules/module_registry.h"

namespace marovel {

inline constexpr std::string_view kChannelModuleName = "__SHELL_CHANNEL__";
inline constexpr std::string_view kChannelIdHeader = "Shell-Channel-Id";

// The module through which pages pull parked channel bodies: `fetch` answers with the body
// stored under the data id in the `Shell-Channel-Id` header and removes it from the queue.
Module makeChannelModule(std::shared_ptr<ChannelDataQueue> queue);

}  // namespace marovel
