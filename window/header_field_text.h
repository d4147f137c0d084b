#pragma once

#include <string_view>

namespace marovel {

// What HTTP lets stand in a header's name and in its value (and in a status line's reason):
// text outside these could end the line early and pass for a header of its own.

// A non-empty token: letters, digits and "!#$%&'*+-.^_`|~".
bool isHttpToken(std::string_view text);

// Tabs, spaces, visible ASCII and any byte above ASCII; no other control character.
bool isHttpFieldText(std::string_view text);

}  // namespace marovel
