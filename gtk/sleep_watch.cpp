#include "gtk/sleep_watch.h"

#include <time.h>

namespace marovel {
namespace {

// Both clocks are read one after the other, so they differ by a little even without a sleep.
constexpr std::int64_t kSleepThreshold = 2'000'000'000;

std::int64_t nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

SleepWatch::SleepWatch()
    : awake_(nanoseconds(CLOCK_MONOTONIC)), elapsed_(nanoseconds(CLOCK_BOOTTIME)) {}

bool SleepWatch::sleptSinceLastLook() {
  const std::int64_t awake = nanoseconds(CLOCK_MONOTONIC);
  const std::int64_t elapsed = nanoseconds(CLOCK_BOOTTIME);
  const bool slept = (elapsed - elapsed_) - (awake - awake_) > kSleepThreshold;
  awake_ = awake;
  elapsed_ = elapsed;
  return slept;
}

}  // namespace marovel
