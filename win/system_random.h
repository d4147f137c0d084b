#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

namespace marovel {

// Fills `bytes` from the system's cryptographic random source: ProcessPrng, which Windows 10
// and later export from bcryptprimitives.dll; where that is missing (older systems, Wine),
// BCryptGenRandom with the system's preferred generator.
Result<void> fillFromSystemRandom(std::span<std::uint8_t> bytes);

// Which of the two the calling process uses; the tests report it.
enum class RandomSourceKind { ProcessPrng, BCryptGenRandom };
RandomSourceKind systemRandomSourceKind();

}  // namespace marovel
