#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "bridge/invoke_types.h"

namespace marovel {

struct ChannelJson {
  std::string jsonText;
  bool operator==(const ChannelJson&) const = default;
};

// A channel message or a parked reply body: JSON text or raw bytes, answered unchanged.
using ChannelBody = std::variant<ChannelJson, RawBytes>;

// Bodies too large to evaluate into a page wait here until the page fetches them over the
// custom scheme. One per process, shared by every view; safe from any thread.
class ChannelDataQueue {
 public:
  // Parks `body` under the next data id. Ids start at 0 and wrap after 2^32 - 1; a body still
  // parked under a reused id is replaced, so the newest send is always the one fetched.
  std::uint32_t store(ChannelBody body);
  // Removes and returns the body parked under `dataId`; a body can be fetched once.
  std::optional<ChannelBody> take(std::uint32_t dataId);

 private:
  std::atomic<std::uint32_t> nextId_{0};
  std::mutex mutex_;
  std::map<std::uint32_t, ChannelBody> bodies_;
};

}  // namespace marovel
