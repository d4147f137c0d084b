#pragma once

#include <string_view>

namespace marovel {

// Shell-style wildcards as grant tables write them: "*" any run of characters ("/" included, so
// one pattern can cover a whole URL path), "?" any one character, "[a-z]" / "[!a-z]" a set or
// its complement ("^" negates too), and "\" taking the next character as it is. A "[" with no
// closing "]" stands for itself. Compares bytes; only the latest "*" is ever revisited, so the
// time stays within pattern length × text length.
bool wildcardMatches(std::string_view pattern, std::string_view text);

}  // namespace marovel
