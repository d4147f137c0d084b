#include "window/crash_loop_guard.h"

namespace marovel {

bool CrashLoopGuard::recordEnd(Clock::time_point now) {
  while (!ends_.empty() && now - ends_.front() >= window_) ends_.pop_front();
  ends_.push_back(now);
  // Only the ends that still count are kept, so the record stays as small as the limit.
  while (ends_.size() > limit_) ends_.pop_front();
  return ends_.size() < limit_;
}

}  // namespace marovel
