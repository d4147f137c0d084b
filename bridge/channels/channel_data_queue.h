#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "base/result.h"
#include "bridge/wire/invoke_types.h"

namespace marovel {

struct ChannelJson {
  std::string jsonText;
  bool operator==(const ChannelJson&) const = default;
};

// A channel message or a parked reply body: JSON text or raw bytes, answered unchanged.
using ChannelBody = std::variant<ChannelJson, RawBytes>;

// How much may wait unfetched for one view: a page that never fetches what it is sent cannot
// grow the shell past this. Far above what a page that fetches keeps waiting at once.
inline constexpr std::size_t kMaxParkedBodiesPerView = 1024;
inline constexpr std::size_t kMaxParkedBytesPerView = std::size_t{128} * 1024 * 1024;

class ChannelDataQueue;

// Room held in the queue for one body of a known size, taken before the body is made: a
// producer learns that a view is full before it spends anything on the body. Let go unused, the
// room is given back. The queue must outlive it.
class ChannelRoom {
 public:
  ChannelRoom() = default;
  ChannelRoom(ChannelRoom&& other) noexcept;
  ChannelRoom& operator=(ChannelRoom&& other) noexcept;
  ChannelRoom(const ChannelRoom&) = delete;
  ChannelRoom& operator=(const ChannelRoom&) = delete;
  ~ChannelRoom();

  // Whether this holds room at all; a default room holds none.
  bool held() const { return queue_ != nullptr; }
  std::size_t bytes() const { return bytes_; }

 private:
  friend class ChannelDataQueue;
  ChannelRoom(ChannelDataQueue* queue, std::string viewLabel, std::size_t bytes);
  void giveBack();

  ChannelDataQueue* queue_ = nullptr;
  std::string viewLabel_;
  std::size_t bytes_ = 0;
};

// Bodies too large to evaluate into a page wait here until the page fetches them over the
// custom scheme. One per process; each body belongs to the view it was sent to, is handed only
// to that view, and goes when the view's document does. Safe from any thread.
class ChannelDataQueue {
 public:
  // Parks `body` for `viewLabel` under the next data id. Ids start at 0 and wrap after
  // 2^32 - 1; a body still parked under a reused id is replaced. Fails when the view already
  // has the most it may have waiting.
  Result<std::uint32_t> store(const std::string& viewLabel, ChannelBody body);
  // Holds room for one body of `bytes` for `viewLabel`, judged as `store` judges a body; fails
  // the same way when the view already has the most it may have waiting.
  Result<ChannelRoom> reserve(const std::string& viewLabel, std::size_t bytes);
  // Parks `body` in a room held for it, under the next data id. A body larger than its room is
  // judged again for the difference.
  Result<std::uint32_t> store(ChannelRoom room, ChannelBody body);
  // Removes and returns the body parked under `dataId` for `viewLabel`; a body can be fetched
  // once, and only by the view it was sent to.
  std::optional<ChannelBody> take(const std::string& viewLabel, std::uint32_t dataId);
  // Drops everything parked for the view: its document changed or it is gone.
  void dropView(const std::string& viewLabel);
  std::size_t parkedCount() const;

 private:
  struct Parked {
    std::string viewLabel;
    ChannelBody body;
  };
  struct Usage {
    std::size_t bodies = 0;
    std::size_t bytes = 0;
  };

  friend class ChannelRoom;

  void releaseLocked(const Parked& parked);
  void releaseLocked(const std::string& viewLabel, std::size_t bytes);
  void giveBack(const std::string& viewLabel, std::size_t bytes);
  // Whether the view may have `bodies` more bodies and `bytes` more bytes waiting.
  Result<void> admitsLocked(const std::string& viewLabel, std::size_t bodies,
                            std::size_t bytes) const;
  std::uint32_t parkLocked(const std::string& viewLabel, ChannelBody body);

  std::atomic<std::uint32_t> nextId_{0};
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Parked> bodies_;
  std::map<std::string, Usage, std::less<>> usage_;
};

}  // namespace marovel
