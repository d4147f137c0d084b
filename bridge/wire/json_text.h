#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace marovel {

// The compact JSON text the bridge writes for a value: no spaces, text other than ASCII kept as
// UTF-8, and bytes that are not UTF-8 written as U+FFFD rather than failing the answer.
std::string jsonText(const nlohmann::json& value);

}  // namespace marovel
