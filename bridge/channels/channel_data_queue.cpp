#include "bridge/channels/channel_data_queue.h"

#include <iterator>

namespace marovel {
namespace {

std::size_t sizeOf(const ChannelBody& body) {
  if (const auto* json = std::get_if<ChannelJson>(&body)) return json->jsonText.size();
  return std::get<RawBytes>(body).bytes.size();
}

}  // namespace

Result<std::uint32_t> ChannelDataQueue::store(const std::string& viewLabel, ChannelBody body) {
  const std::size_t size = sizeOf(body);
  std::lock_guard lock(mutex_);
  Usage& usage = usage_[viewLabel];
  if (usage.bodies >= kMaxParkedBodiesPerView || usage.bytes + size > kMaxParkedBytesPerView) {
    return Error{"the channel data of view `" + viewLabel + "` is full: at most " +
                 std::to_string(kMaxParkedBodiesPerView) + " messages or " +
                 std::to_string(kMaxParkedBytesPerView) + " bytes may wait to be fetched"};
  }
  const std::uint32_t dataId = nextId_.fetch_add(1, std::memory_order_relaxed);
  if (auto old = bodies_.find(dataId); old != bodies_.end()) {
    releaseLocked(old->second);
    bodies_.erase(old);
  }
  ++usage_[viewLabel].bodies;
  usage_[viewLabel].bytes += size;
  bodies_.emplace(dataId, Parked{viewLabel, std::move(body)});
  return dataId;
}

std::optional<ChannelBody> ChannelDataQueue::take(const std::string& viewLabel,
                                                  std::uint32_t dataId) {
  std::lock_guard lock(mutex_);
  auto it = bodies_.find(dataId);
  if (it == bodies_.end() || it->second.viewLabel != viewLabel) return std::nullopt;
  releaseLocked(it->second);
  ChannelBody body = std::move(it->second.body);
  bodies_.erase(it);
  return body;
}

void ChannelDataQueue::dropView(const std::string& viewLabel) {
  std::lock_guard lock(mutex_);
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    it = it->second.viewLabel == viewLabel ? bodies_.erase(it) : std::next(it);
  }
  usage_.erase(viewLabel);
}

std::size_t ChannelDataQueue::parkedCount() const {
  std::lock_guard lock(mutex_);
  return bodies_.size();
}

void ChannelDataQueue::releaseLocked(const Parked& parked) {
  auto usage = usage_.find(parked.viewLabel);
  if (usage == usage_.end()) return;
  usage->second.bodies -= 1;
  usage->second.bytes -= sizeOf(parked.body);
  if (usage->second.bodies == 0) usage_.erase(usage);
}

}  // namespace marovel
