#include "bridge/events/view_deliveries.h"

#include <utility>

namespace marovel {
namespace {

std::size_t sizeOf(const BatchedRaise& raise) {
  // The script's fixed text per raise, the name, the payload and up to ten digits and a comma
  // per id.
  return 48 + raise.event.size() + raise.payloadJson->size() + 11 * raise.ids.size();
}

}  // namespace

struct ViewDeliveries::State {
  struct Waiting {
    std::deque<BatchedRaise> raises;
    std::size_t bytes = 0;
    bool turnPosted = false;  // a turn of the loop will hand over what waits
  };

  explicit State(DeliveryRoute r) : route(std::move(r)) {}

  // Takes what one turn hands over: raises from the front up to kMaxDeliveryBytesPerTurn, and
  // always at least one. Sets `more` when some are left for another turn. mutex must be held.
  std::vector<BatchedRaise> takeTurnLocked(Waiting& waiting, bool& more) {
    std::vector<BatchedRaise> batch;
    std::size_t bytes = 0;
    while (!waiting.raises.empty()) {
      const std::size_t next = sizeOf(waiting.raises.front());
      if (!batch.empty() && bytes + next > kMaxDeliveryBytesPerTurn) break;
      bytes += next;
      batch.push_back(std::move(waiting.raises.front()));
      waiting.raises.pop_front();
    }
    waiting.bytes -= bytes;
    more = !waiting.raises.empty();
    return batch;
  }

  // One turn of the loop for one view: hands over one batch and, if raises are left, asks for
  // another turn, which the loop reaches only after this batch's evaluation.
  static void runTurn(const std::shared_ptr<State>& state, const std::string& viewLabel) {
    std::vector<BatchedRaise> batch;
    bool more = false;
    {
      std::lock_guard lock(state->mutex);
      auto waiting = state->views.find(viewLabel);
      if (waiting == state->views.end()) return;
      batch = state->takeTurnLocked(waiting->second, more);
      waiting->second.turnPosted = more;
      if (!more) state->views.erase(waiting);
    }
    // A view that cannot take the batch any more is gone or going; its raises go with it, as
    // every script handed to a gone view does.
    if (!batch.empty()) (void)state->route.handOver(viewLabel, deliveryBatchScript(batch));
    if (more) postTurn(state, viewLabel);
  }

  static void postTurn(const std::shared_ptr<State>& state, const std::string& viewLabel) {
    state->route.later([weak = std::weak_ptr(state), viewLabel] {
      if (auto alive = weak.lock()) runTurn(alive, viewLabel);
    });
  }

  DeliveryRoute route;
  mutable std::mutex mutex;
  std::map<std::string, Waiting, std::less<>> views;
};

ViewDeliveries::ViewDeliveries(DeliveryRoute route)
    : state_(std::make_shared<State>(std::move(route))) {}

ViewDeliveries::~ViewDeliveries() = default;

Result<void> ViewDeliveries::queue(const std::string& viewLabel, BatchedRaise raise) {
  if (!state_->route.later) {
    return state_->route.handOver(viewLabel,
                                  deliveryScript(raise.event, *raise.payloadJson, raise.ids));
  }
  bool post = false;
  {
    std::lock_guard lock(state_->mutex);
    State::Waiting& waiting = state_->views[viewLabel];
    if (waiting.bytes >= kMaxQueuedDeliveryBytesPerView) {
      return Error{"the events waiting for view `" + viewLabel + "` have reached " +
                   std::to_string(kMaxQueuedDeliveryBytesPerView) +
                   " bytes; raise again once the page has taken them"};
    }
    waiting.bytes += sizeOf(raise);
    waiting.raises.push_back(std::move(raise));
    post = !std::exchange(waiting.turnPosted, true);
  }
  if (post) State::postTurn(state_, viewLabel);
  return success();
}

void ViewDeliveries::flushNow(const std::string& viewLabel) {
  std::vector<std::vector<BatchedRaise>> batches;
  {
    std::lock_guard lock(state_->mutex);
    auto waiting = state_->views.find(viewLabel);
    if (waiting == state_->views.end()) return;
    // The posted turn stays posted; it finds nothing left and ends.
    for (bool more = true; more;) batches.push_back(state_->takeTurnLocked(waiting->second, more));
  }
  for (const auto& batch : batches) {
    if (!batch.empty()) (void)state_->route.handOver(viewLabel, deliveryBatchScript(batch));
  }
}

void ViewDeliveries::forgetView(const std::string& viewLabel) {
  std::lock_guard lock(state_->mutex);
  state_->views.erase(viewLabel);
}

std::size_t ViewDeliveries::queuedBytes(const std::string& viewLabel) const {
  std::lock_guard lock(state_->mutex);
  auto waiting = state_->views.find(viewLabel);
  return waiting == state_->views.end() ? 0 : waiting->second.bytes;
}

}  // namespace marovel
