#pragma once

#include <algorithm>
#include <chrono>

namespace marovel::e2e {

// How long any end-to-end wait may take before the test fails: generous, because the first start
// of the web engine on a loaded build machine is slow, yet well inside the 60 s test timeout.
inline constexpr std::chrono::milliseconds kDefaultWait{20000};

// A point in time after which a wait gives up. Waits re-check their condition whenever something
// happens and at the latest every `slice`, never by sleeping a fixed time.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds budget)
      : end_(std::chrono::steady_clock::now() + budget) {}

  bool passed() const { return std::chrono::steady_clock::now() >= end_; }

  std::chrono::milliseconds remaining() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    return std::max(left, std::chrono::milliseconds{0});
  }

  // Milliseconds for one poll(2) call: the time left, capped at `slice`.
  int pollSlice(std::chrono::milliseconds slice) const {
    return static_cast<int>(std::min(remaining(), slice).count());
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

}  // namespace marovel::e2e
