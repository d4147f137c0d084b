#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

namespace marovel {

// Fills `bytes` from the kernel's random source (getrandom), however many reads that takes.
Result<void> fillFromKernelRandom(std::span<std::uint8_t> bytes);

}  // namespace marovel
