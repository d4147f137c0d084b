#pragma once

#include <atomic>
#include <cstdint>

namespace marovel {

// Issues event ids to page listeners and shell-side handlers alike, from any thread. Ids only
// grow, wrapping from 2^32 - 1 to 0; one counter serves the whole process.
class EventIdCounter {
 public:
  explicit EventIdCounter(std::uint32_t first = 0) : next_(first) {}

  std::uint32_t take();

 private:
  std::atomic<std::uint32_t> next_;
};

}  // namespace marovel
