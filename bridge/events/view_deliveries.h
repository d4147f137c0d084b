#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "bridge/events/event_scripts.h"

namespace marovel {

// A turn of the loop hands a view at most this much of its waiting raises in one script; a
// single raise larger than this goes in pieces of this size, one per turn, so no payload holds
// the UI thread (or the page) for longer than this much of it takes.
inline constexpr std::size_t kMaxDeliveryBytesPerTurn = std::size_t{1} * 1024 * 1024;

// How much may wait to be delivered to one view. A raise that finds this much waiting is
// refused: a page that raises faster than its view takes the deliveries cannot grow the shell
// without end. One raise of the largest call body always fits an empty queue.
inline constexpr std::size_t kMaxQueuedDeliveryBytesPerView = std::size_t{64} * 1024 * 1024;

// How raises reach views: a script handed to a view, and a task run on a later turn of the loop.
struct DeliveryRoute {
  std::function<Result<void>(const std::string& viewLabel, std::string script)> handOver;
  // Empty: there is no loop to wait for, and every raise is handed over at once, alone.
  std::function<void(std::function<void()> task)> later;
};

// The raises waiting for each view, handed over together once per turn of the loop: a storm of
// raises costs the UI thread one script per view per turn, in proportion to what it carries
// rather than to the number of raises. Order is kept: per view, raises are delivered in the
// order they were queued, and flushNow puts everything waiting ahead of a script that must
// follow it. Any thread.
class ViewDeliveries {
 public:
  explicit ViewDeliveries(DeliveryRoute route);
  ~ViewDeliveries();
  ViewDeliveries(const ViewDeliveries&) = delete;
  ViewDeliveries& operator=(const ViewDeliveries&) = delete;

  // Queues `raise` for the view; refused when the view has kMaxQueuedDeliveryBytesPerView or
  // more waiting. Without a loop, hands it over at once and answers as the view did.
  Result<void> queue(const std::string& viewLabel, BatchedRaise raise);
  // Hands over at once everything waiting for the view, so that what is handed next follows it.
  void flushNow(const std::string& viewLabel);
  // The view's document is gone: what waits for it is dropped, its listeners having gone too.
  void forgetView(const std::string& viewLabel);
  // The bytes of deliveries waiting for the view.
  std::size_t queuedBytes(const std::string& viewLabel) const;

 private:
  struct Turn;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace marovel
