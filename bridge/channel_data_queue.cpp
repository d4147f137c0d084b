/*
 * Keeps bodies in a map under ids from an atomic counter and hands each one out at most once, with
 * a mutex guarding the map.
 */
#include "bridge/channel_data_queue.h"

namespace marovel {

std::uint32_t ChannelDataQueue::store(ChannelBody body) {
  const std::uint32_t dataId = nextId_.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  bodies_.insert_or_assign(dataId, std::move(body));
  return dataId;
}

std::optional<ChannelBody> ChannelDataQueue::take(std::uint32_t dataId) {
  std::lock_guard lock(mutex_);
  auto node = bodies_.extract(dataId);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

}  // namespace marovel
