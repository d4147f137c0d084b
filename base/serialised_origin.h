#pragma once

#include <optional>
#include <string_view>

#include "base/url.h"

namespace marovel {

// An origin in the one spelling browsers send it (the Origin header): a lower-case scheme,
// "://", a lower-case host name or IPv4 address, and a port only when it is not the scheme's
// default, written without leading zeros. Read without the general URL parser, which costs a
// bridge call more than everything else it does. Anything else, valid or not, gives nullopt
// and is left to the general parser; what this does give is exactly what that parser gives.
std::optional<Url> readSerialisedOrigin(std::string_view text);

}  // namespace marovel
