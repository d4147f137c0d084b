#pragma once

#include <chrono>

namespace marovel {

// The waits between automatic attempts at an address that failed: doubling from `first` up to
// `cap`, then staying there, until a load succeeds and the sequence starts over.
class RetryBackoff {
 public:
  using Delay = std::chrono::milliseconds;

  RetryBackoff() : RetryBackoff(std::chrono::seconds(2), std::chrono::seconds(60)) {}
  RetryBackoff(Delay first, Delay cap) : first_(first), cap_(cap) {}

  // The wait before the next attempt; each call moves one step on.
  Delay next();
  void reset() { steps_ = 0; }
  // How many waits have been handed out since the last reset.
  int steps() const { return steps_; }

 private:
  Delay first_;
  Delay cap_;
  int steps_ = 0;
};

}  // namespace marovel
