#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/shell_platform.h"
#include "bridge/channels/channel_data_queue.h"

namespace marovel {

// Messages at or above these sizes are not evaluated into the page: they are parked in the
// channel data queue and the page pulls them over the custom scheme, whose replies have no
// practical size limit.
inline constexpr std::size_t kChannelJsonDirectLimit = 8192;
inline constexpr std::size_t kChannelBytesDirectLimit = 1024;

// Where a channel's messages go: the page shown by one view, plus the queue for large bodies.
// The platform must outlive every channel that targets it.
struct ChannelTarget {
  ShellPlatform* platform = nullptr;
  std::shared_ptr<ChannelDataQueue> queue;
  std::string viewLabel;
};

// Delivers the one message of a callback channel: the result of a posted call, handed to the
// page callback `callbackId` as the value itself.
void sendOnCallbackChannel(const ChannelTarget& target, std::uint32_t callbackId,
                           ChannelBody message);

// A channel the page passed to a command. Every message carries its index, counted from 0 and
// shared by all copies; when the last copy goes away the page is told the channel ended, with
// the index the next message would have had.
class PageChannel {
 public:
  PageChannel(ChannelTarget target, std::uint32_t callbackId);

  void send(ChannelBody message) const;
  // Room for a raw message of `bytes`, judged before the message is made, so that a view with
  // the most it may have waiting costs the producer only this refusal. A message small enough
  // to be evaluated into the page needs no room and gets an empty one.
  Result<ChannelRoom> roomForBytes(std::size_t bytes) const;
  // Sends a message made after its room was taken with roomForBytes.
  void send(ChannelBody message, ChannelRoom room) const;
  std::uint32_t callbackId() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Reads a channel argument: the text "__CHANNEL__:" followed by a page callback id in decimal.
// The failure text quotes a string argument's content and any other value's JSON text.
Result<std::uint32_t> readChannelArgument(const nlohmann::json& value);

}  // namespace marovel
