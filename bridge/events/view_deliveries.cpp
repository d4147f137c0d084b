#include "bridge/events/view_deliveries.h"

#include <optional>
#include <string_view>
#include <utility>

namespace marovel {
namespace {

std::size_t sizeOf(const BatchedRaise& raise) {
  // The script's fixed text per raise, the name, the payload and up to ten digits and a comma
  // per id.
  return 48 + raise.event.size() + raise.payloadJson->size() + 11 * raise.ids.size();
}

}  // namespace

// What one turn hands a view: whole raises in one script, or a piece of a raise too large for
// one turn.
struct ViewDeliveries::Turn {
  std::vector<BatchedRaise> batch;
  struct Piece {
    BatchedRaise raise;
    std::uint64_t serial = 0;
    std::size_t index = 0;
    std::size_t start = 0;
    std::size_t end = 0;
  };
  std::optional<Piece> piece;

  bool empty() const { return batch.empty() && !piece; }

  std::string script() const {
    if (!piece) return deliveryBatchScript(batch);
    const std::string_view payload = *piece->raise.payloadJson;
    const std::string_view text = payload.substr(piece->start, piece->end - piece->start);
    if (piece->end < payload.size()) return payloadPartScript(piece->serial, piece->index, text);
    return partedDeliveryScript(piece->serial, piece->index, text, piece->raise);
  }
};

struct ViewDeliveries::State {
  struct Waiting {
    std::deque<BatchedRaise> raises;
    std::size_t bytes = 0;
    bool turnPosted = false;  // a turn of the loop will hand over what waits
    // How far the front raise has gone, when it goes in pieces.
    std::uint64_t frontSerial = 0;
    std::size_t frontPieces = 0;
    std::size_t frontSent = 0;  // bytes of its payload
  };

  explicit State(DeliveryRoute r) : route(std::move(r)) {}

  // Takes what one turn hands over: raises from the front up to kMaxDeliveryBytesPerTurn, and
  // always at least one, or the next piece of a front raise larger than that. Sets `more` when
  // some are left for another turn. mutex must be held.
  Turn takeTurnLocked(Waiting& waiting, bool& more) {
    Turn turn;
    if (!waiting.raises.empty() &&
        (waiting.frontSent > 0 || sizeOf(waiting.raises.front()) > kMaxDeliveryBytesPerTurn)) {
      turn.piece = takePieceLocked(waiting);
    } else {
      std::size_t bytes = 0;
      while (!waiting.raises.empty()) {
        const std::size_t next = sizeOf(waiting.raises.front());
        if (!turn.batch.empty() && bytes + next > kMaxDeliveryBytesPerTurn) break;
        bytes += next;
        turn.batch.push_back(std::move(waiting.raises.front()));
        waiting.raises.pop_front();
      }
      waiting.bytes -= bytes;
    }
    more = !waiting.raises.empty();
    return turn;
  }

  // The front raise's next piece; the raise leaves the queue with its last. mutex must be held.
  Turn::Piece takePieceLocked(Waiting& waiting) {
    const BatchedRaise& front = waiting.raises.front();
    if (waiting.frontSent == 0) waiting.frontSerial = nextSerial++;
    const std::string& payload = *front.payloadJson;
    Turn::Piece piece{front, waiting.frontSerial, waiting.frontPieces, waiting.frontSent,
                      payloadPieceEnd(payload, waiting.frontSent, kMaxDeliveryBytesPerTurn)};
    waiting.bytes -= piece.end - piece.start;
    if (piece.end < payload.size()) {
      waiting.frontSent = piece.end;
      ++waiting.frontPieces;
      return piece;
    }
    waiting.bytes -= sizeOf(front) - payload.size();
    waiting.raises.pop_front();
    waiting.frontSent = 0;
    waiting.frontPieces = 0;
    return piece;
  }

  // One turn of the loop for one view: hands over one batch and, if raises are left, asks for
  // another turn, which the loop reaches only after this batch's evaluation.
  static void runTurn(const std::shared_ptr<State>& state, const std::string& viewLabel) {
    Turn turn;
    bool more = false;
    {
      std::lock_guard lock(state->mutex);
      auto waiting = state->views.find(viewLabel);
      if (waiting == state->views.end()) return;
      turn = state->takeTurnLocked(waiting->second, more);
      waiting->second.turnPosted = more;
      if (!more) state->views.erase(waiting);
    }
    // A view that cannot take the batch any more is gone or going; its raises go with it, as
    // every script handed to a gone view does.
    if (!turn.empty()) (void)state->route.handOver(viewLabel, turn.script());
    if (more) postTurn(state, viewLabel);
  }

  static void postTurn(const std::shared_ptr<State>& state, const std::string& viewLabel) {
    state->route.later([weak = std::weak_ptr(state), viewLabel] {
      if (auto alive = weak.lock()) runTurn(alive, viewLabel);
    });
  }

  DeliveryRoute route;
  std::uint64_t nextSerial = 1;  // guarded by mutex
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
  std::vector<Turn> turns;
  {
    std::lock_guard lock(state_->mutex);
    auto waiting = state_->views.find(viewLabel);
    if (waiting == state_->views.end()) return;
    // The posted turn stays posted; it finds nothing left and ends.
    for (bool more = true; more;) turns.push_back(state_->takeTurnLocked(waiting->second, more));
  }
  for (const auto& turn : turns) {
    if (!turn.empty()) (void)state_->route.handOver(viewLabel, turn.script());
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
