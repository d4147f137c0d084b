/*
 * Keeps a running total of body bytes per view: hold adds to it, and the last copy of the returned
 * hold takes the same amount off again, on whichever thread that happens. The total lives in a
 * mutex-guarded state that holds refer to only weakly. Admitting and holding are separate steps,
 * and admitting reserves nothing.
 */
#include "bridge/call_budget.h"

#include <utility>

namespace marovel {

// Gives its bytes back when the last copy of the hold goes; the state outlives the budget for
// calls still answered after it is gone.
struct CallBudget::Hold::Counted {
  Counted(std::weak_ptr<CallBudget::State> s, std::string view, std::size_t n)
      : state(std::move(s)), viewLabel(std::move(view)), bytes(n) {}
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() {
    auto alive = state.lock();
    // Holds do not keep the state alive, so once the budget is gone there is no total left to
    // correct.
    if (!alive) return;
    std::lock_guard lock(alive->mutex);
    auto entry = alive->inFlight.find(viewLabel);
    if (entry == alive->inFlight.end()) return;
    entry->second -= bytes;
    if (entry->second == 0) alive->inFlight.erase(entry);
  }

  std::weak_ptr<CallBudget::State> state;
  std::string viewLabel;
  std::size_t bytes;
};

CallBudget::CallBudget(std::function<std::size_t(const std::string& viewLabel)> waitingFor)
    : waitingFor_(std::move(waitingFor)) {}

Result<void> CallBudget::admit(const std::string& viewLabel) const {
  const std::size_t waiting = waitingFor_ ? waitingFor_(viewLabel) : 0;
  // The new call's own size is not counted: with 63 MiB in hand a call is admitted whatever its
  // length, with exactly 64 MiB it is refused.
  if (inFlight(viewLabel) + waiting < kMaxViewLoadBytes) return success();
  return Error{"view `" + viewLabel + "` has reached its budget of " +
               std::to_string(kMaxViewLoadBytes) +
               " bytes for calls in progress and events waiting for it; call again once they "
               "are done"};
}

CallBudget::Hold CallBudget::hold(const std::string& viewLabel, std::size_t bytes) {
  Hold hold;
  if (bytes == 0) return hold;
  {
    std::lock_guard lock(state_->mutex);
    state_->inFlight[viewLabel] += bytes;
  }
  hold.counted_ = std::make_shared<Hold::Counted>(state_, viewLabel, bytes);
  return hold;
}

std::size_t CallBudget::inFlight(const std::string& viewLabel) const {
  std::lock_guard lock(state_->mutex);
  auto entry = state_->inFlight.find(viewLabel);
  return entry == state_->inFlight.end() ? 0 : entry->second;
}

}  // namespace marovel
