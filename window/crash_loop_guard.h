#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace marovel {

// Tells a page process that ends now and then, which the shell reloads, from one that ends again
// as soon as it is reloaded: at most `limit` ends within `window` are reloaded.
class CrashLoopGuard {
 public:
  using Clock = std::chrono::steady_clock;

  CrashLoopGuard() : CrashLoopGuard(3, std::chrono::seconds(60)) {}
  CrashLoopGuard(std::size_t limit, Clock::duration window) : limit_(limit), window_(window) {}

  // Records an end at `now`. True while the ends within the window, this one included, stay
  // below the limit: the page may be reloaded once more.
  bool recordEnd(Clock::time_point now);
  // Forgets every end, as after the user asked for a reload.
  void forget() { ends_.clear(); }

 private:
  std::size_t limit_;
  Clock::duration window_;
  std::deque<Clock::time_point> ends_;
};

}  // namespace marovel
