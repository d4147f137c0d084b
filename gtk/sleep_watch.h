#pragma once

#include <cstdint>

namespace marovel {

// Tells whether the computer slept between two looks. The boot-time clock keeps counting while
// the computer is suspended; the monotonic clock stops.
class SleepWatch {
 public:
  SleepWatch();

  // Whether the computer slept since the last look, or since the watch was made.
  bool sleptSinceLastLook();

 private:
  std::int64_t awake_;    // nanoseconds on the monotonic clock
  std::int64_t elapsed_;  // nanoseconds on the boot-time clock
};

}  // namespace marovel
