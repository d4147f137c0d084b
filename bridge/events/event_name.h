#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace marovel {

// Why an event name was refused, as the calling page reads it.
inline constexpr std::string_view kInvalidEventNameReason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Letters and digits of any script, `-`, `/`, `:` and `_`; nothing else, and text that is not
// UTF-8 never. The empty name passes.
bool isValidEventName(std::string_view name);

// Reads the `event` argument of the event commands: a string that is a valid event name.
Result<std::string> readEventNameArgument(const nlohmann::json& value);

}  // namespace marovel
