#include "bridge/events/event_id_counter.h"

namespace marovel {

// Unsigned arithmetic wraps, so the id after 2^32 - 1 is 0.
std::uint32_t EventIdCounter::take() { return next_.fetch_add(1, std::memory_order_relaxed); }

}  // namespace marovel
