#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace marovel {

// The compact JSON text the bridge writes for a value: no spaces, text other than ASCII kept as
// UTF-8, and bytes that are not UTF-8 written as U+FFFD rather than failing the answer.
std::string jsonText(const nlohmann::json& value);

// Appends `utf8` to `out` as a JSON string, quotes and escapes included. The text must be UTF-8.
void appendJsonString(std::string& out, std::string_view utf8);

}  // namespace marovel
