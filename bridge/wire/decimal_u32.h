#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace marovel {

// Bridge ids travel as decimal text. Only ASCII digits are accepted: no sign, no spaces, nothing
// past 4294967295.
std::optional<std::uint32_t> parseDecimalU32(std::string_view text);

}  // namespace marovel
