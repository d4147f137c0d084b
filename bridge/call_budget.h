#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"

namespace marovel {

// What one view may have in hand at once: the bodies of its calls being read, parsed or run,
// and the event deliveries waiting for it. A page that keeps many large calls going, or raises
// faster than its view takes the deliveries, meets this instead of growing the shell: past it,
// its new calls are answered at once, before their bodies are read.
inline constexpr std::size_t kMaxViewLoadBytes = std::size_t{64} * 1024 * 1024;

// Counts each view's calls in hand against kMaxViewLoadBytes. Any thread.
class CallBudget {
 public:
  // The bytes of a call's body, counted against its view until the last copy of the hold is
  // let go (with the call's responder, once the call is answered).
  class Hold {
   private:
    friend class CallBudget;
    struct Counted;
    std::shared_ptr<Counted> counted_;
  };

  // `waitingFor` tells the bytes of deliveries waiting for a view; empty counts none.
  explicit CallBudget(std::function<std::size_t(const std::string& viewLabel)> waitingFor = {});

  // Whether the view may start another call; the error, for the page, names the limit.
  Result<void> admit(const std::string& viewLabel) const;
  Hold hold(const std::string& viewLabel, std::size_t bytes);
  std::size_t inFlight(const std::string& viewLabel) const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::map<std::string, std::size_t, std::less<>> inFlight;
  };

  std::function<std::size_t(const std::string&)> waitingFor_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace marovel
