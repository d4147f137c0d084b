/*
 * Counts wrong-key calls per view and writes the first one at once, the rest as a total when the
 * document changes. The counts are touched under the lock, but the sink is called after it is
 * released, so a slow sink does not hold up counting on other threads.
 */
#include "bridge/key_mismatch_log.h"

#include <utility>

#include "bridge/wire/invoke_key_check.h"

namespace marovel {

KeyMismatchLog::KeyMismatchLog(ErrorLineSink sink) : sink_(std::move(sink)) {}

void KeyMismatchLog::record(const std::string& viewLabel, std::string_view expected,
                            std::string_view received) {
  std::size_t seen = 0;
  {
    std::lock_guard lock(mutex_);
    seen = counts_[viewLabel]++;
  }
  if (seen == 0) sink_(invokeKeyMismatchLine(expected, received));
}

void KeyMismatchLog::documentChanged(const std::string& viewLabel) {
  std::size_t seen = 0;
  {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(viewLabel);
    if (it == counts_.end()) return;
    seen = it->second;
    counts_.erase(it);
  }
  if (seen > 1) {
    // Five mismatches give `4 more`, since the first has its own line.
    sink_(std::to_string(seen - 1) + " more calls with a wrong __SHELL_INVOKE_KEY__ were dropped");
  }
}

std::size_t KeyMismatchLog::unwritten(const std::string& viewLabel) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(viewLabel);
  return it == counts_.end() || it->second == 0 ? 0 : it->second - 1;
}

}  // namespace marovel
