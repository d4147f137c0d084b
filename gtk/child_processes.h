#pragma once

#include <chrono>

namespace marovel {

// Runs the main loop until every child process of this one has ended, or `bound` has passed.
// The web engine's helpers are this process's only children; they write what the pages stored
// as they end. True when none is left.
bool waitForChildProcessesToEnd(std::chrono::milliseconds bound);

}  // namespace marovel
