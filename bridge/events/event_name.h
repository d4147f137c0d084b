#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace marovel {

// Why an event name was refused, as the calling page reads it.
inline constexpr std::string_view kInvalidEventNameReason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// The longest event name a page may use, in bytes. Names are keys the shell and the page keep
// per listener and text written into every delivery; real ones are a few dozen bytes.
inline constexpr std::size_t kMaxEventNameBytes = 4096;

// Letters and digits of any script, `-`, `/`, `:` and `_`; nothing else, and text that is not
// UTF-8 never. The empty name passes.
bool isValidEventName(std::string_view name);

// Reads the `event` argument of the event commands: a string of at most kMaxEventNameBytes that
// is a valid event name. A longer one is refused before it is copied or scanned.
Result<std::string> readEventNameArgument(const nlohmann::json& value);

}  // namespace marovel
