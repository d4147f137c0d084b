#pragma once

#include <string>
#include <string_view>

namespace marovel {

// `text` with the five markup characters (& < > " ') as entities, so that it stays text in
// HTML, in a quoted attribute, and in the small markup of desktop notifications. The
// apostrophe is the named &apos;, which HTML reads as well as the notification services that
// let only the five named entities through.
std::string escapeMarkup(std::string_view text);

}  // namespace marovel
