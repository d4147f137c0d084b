#include "window/retry_backoff.h"

#include <algorithm>

namespace marovel {

RetryBackoff::Delay RetryBackoff::next() {
  Delay delay = first_;
  // Doubling stops at the cap, so the count of steps cannot overflow the delay.
  for (int i = 0; i < steps_ && delay < cap_; ++i) delay *= 2;
  ++steps_;
  return std::min(delay, cap_);
}

}  // namespace marovel
