/*
 * Holds bodies until a page fetches them and counts, per view, the bodies and bytes that are
 * parked or have room held. One mutex guards both maps, and the helpers whose names end in Locked
 * expect the caller to hold it. A body enters directly or through room reserved earlier, and the
 * view's limits are judged before anything is counted. Fetching a body, dropping a view, reusing
 * an id or letting room go lowers the counts again.
 */
#include "bridge/channels/channel_data_queue.h"

#include <iterator>
#include <utility>

namespace marovel {
namespace {

std::size_t sizeOf(const ChannelBody& body) {
  if (const auto* json = std::get_if<ChannelJson>(&body)) return json->jsonText.size();
  return std::get<RawBytes>(body).bytes.size();
}

}  // namespace

ChannelRoom::ChannelRoom(ChannelDataQueue* queue, std::string viewLabel, std::size_t bytes)
    : queue_(queue), viewLabel_(std::move(viewLabel)), bytes_(bytes) {}

// The source is left without a queue, so its destructor gives nothing back and the room is
// returned once.
ChannelRoom::ChannelRoom(ChannelRoom&& other) noexcept
    : queue_(std::exchange(other.queue_, nullptr)),
      viewLabel_(std::move(other.viewLabel_)),
      bytes_(std::exchange(other.bytes_, 0)) {}

ChannelRoom& ChannelRoom::operator=(ChannelRoom&& other) noexcept {
  if (this != &other) {
    // The room held so far goes back first; overwriting the fields would leave it counted for
    // good.
    giveBack();
    queue_ = std::exchange(other.queue_, nullptr);
    viewLabel_ = std::move(other.viewLabel_);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

ChannelRoom::~ChannelRoom() { giveBack(); }

void ChannelRoom::giveBack() {
  if (queue_ == nullptr) return;
  // Clearing the pointer first makes a second call do nothing. The queue locks its mutex in this
  // call, so room must not be given back by a thread that already holds it.
  std::exchange(queue_, nullptr)->giveBack(viewLabel_, bytes_);
}

Result<void> ChannelDataQueue::admitsLocked(const std::string& viewLabel, std::size_t bodies,
                                            std::size_t bytes) const {
  auto found = usage_.find(viewLabel);
  const Usage usage = found == usage_.end() ? Usage{} : found->second;
  // Bytes are compared by subtraction, so a huge `bytes` cannot overflow a sum; the counted bytes
  // never exceed the limit, which keeps the difference from wrapping. With 100 MiB counted, 28 MiB
  // more is admitted and one byte beyond that is refused.
  if (usage.bodies + bodies > kMaxParkedBodiesPerView ||
      bytes > kMaxParkedBytesPerView - usage.bytes) {
    return Error{"the channel data of view `" + viewLabel + "` is full: at most " +
                 std::to_string(kMaxParkedBodiesPerView) + " messages or " +
                 std::to_string(kMaxParkedBytesPerView) + " bytes may wait to be fetched"};
  }
  return success();
}

Result<std::uint32_t> ChannelDataQueue::store(const std::string& viewLabel, ChannelBody body) {
  const std::size_t size = sizeOf(body);
  std::lock_guard lock(mutex_);
  if (auto admitted = admitsLocked(viewLabel, 1, size); !admitted) return admitted.error();
  Usage& usage = usage_[viewLabel];
  usage.bodies += 1;
  usage.bytes += size;
  return parkLocked(viewLabel, std::move(body));
}

Result<ChannelRoom> ChannelDataQueue::reserve(const std::string& viewLabel, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  if (auto admitted = admitsLocked(viewLabel, 1, bytes); !admitted) return admitted.error();
  Usage& usage = usage_[viewLabel];
  usage.bodies += 1;
  usage.bytes += bytes;
  return ChannelRoom(this, viewLabel, bytes);
}

Result<std::uint32_t> ChannelDataQueue::store(ChannelRoom room, ChannelBody body) {
  if (room.queue_ != this) return Error{"the channel data was given room in another queue"};
  const std::size_t size = sizeOf(body);
  std::lock_guard lock(mutex_);
  if (size > room.bytes_) {
    // No further body is asked for, since the room already counts as one. Room of 2000 bytes given
    // a body of 2500 is judged for 500 more.
    if (auto admitted = admitsLocked(room.viewLabel_, 0, size - room.bytes_); !admitted) {
      return admitted.error();  // the room goes back as it is let go, outside this lock
    }
  }
  // The room becomes the body's: counted once, at the body's own size.
  Usage& usage = usage_[room.viewLabel_];
  // The room's bytes are part of the count, so the subtraction cannot go below zero. With 5000
  // bytes counted, room of 2000 and a body of 1500 leave 4500.
  usage.bytes = usage.bytes - room.bytes_ + size;
  // Keeps the room's destructor from giving back the count that the body now carries.
  room.queue_ = nullptr;
  return parkLocked(room.viewLabel_, std::move(body));
}

std::uint32_t ChannelDataQueue::parkLocked(const std::string& viewLabel, ChannelBody body) {
  const std::uint32_t dataId = nextId_.fetch_add(1, std::memory_order_relaxed);
  // Once the ids have wrapped, an older body may still be parked here. Its count is released,
  // under its own view, before the entry is erased.
  if (auto old = bodies_.find(dataId); old != bodies_.end()) {
    releaseLocked(old->second);
    bodies_.erase(old);
  }
  bodies_.emplace(dataId, Parked{viewLabel, std::move(body)});
  return dataId;
}

std::optional<ChannelBody> ChannelDataQueue::take(const std::string& viewLabel,
                                                  std::uint32_t dataId) {
  std::lock_guard lock(mutex_);
  auto it = bodies_.find(dataId);
  // Another view's id gets the same answer as an unknown one, and the body stays for its owner.
  if (it == bodies_.end() || it->second.viewLabel != viewLabel) return std::nullopt;
  // Comes before the move, because the size to release is read from the body itself.
  releaseLocked(it->second);
  ChannelBody body = std::move(it->second.body);
  bodies_.erase(it);
  return body;
}

void ChannelDataQueue::dropView(const std::string& viewLabel) {
  std::lock_guard lock(mutex_);
  // Only what is parked goes; room still held for a body on its way stays counted until that
  // body is parked or the room is given back.
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    if (it->second.viewLabel != viewLabel) {
      ++it;
      continue;
    }
    releaseLocked(it->second);
    it = bodies_.erase(it);
  }
}

std::size_t ChannelDataQueue::parkedCount() const {
  std::lock_guard lock(mutex_);
  return bodies_.size();
}

void ChannelDataQueue::giveBack(const std::string& viewLabel, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  releaseLocked(viewLabel, bytes);
}

void ChannelDataQueue::releaseLocked(const Parked& parked) {
  releaseLocked(parked.viewLabel, sizeOf(parked.body));
}

void ChannelDataQueue::releaseLocked(const std::string& viewLabel, std::size_t bytes) {
  auto usage = usage_.find(viewLabel);
  if (usage == usage_.end()) return;
  usage->second.bodies -= 1;
  usage->second.bytes -= bytes;
  // A view with nothing parked and no room held keeps no entry, so the map does not grow with
  // views long gone.
  if (usage->second.bodies == 0) usage_.erase(usage);
}

}  // namespace marovel
