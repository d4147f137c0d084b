#pragma once

#include <cstddef>
#include <string_view>

namespace marovel {

// The longest start of `text` of at most `limit` bytes that ends between two UTF-8 characters,
// so that text cut to fit a bound never ends in half a character.
std::string_view utf8Prefix(std::string_view text, std::size_t limit);

}  // namespace marovel
