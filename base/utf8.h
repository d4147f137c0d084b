#pragma once

#include <cstddef>
#include <string_view>

namespace marovel {

// Length of the UTF-8 sequence at `pos`, or 0 when the bytes there are not one. Strict UTF-8:
// no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text, std::size_t pos);

bool isUtf8(std::string_view text);

}  // namespace marovel
