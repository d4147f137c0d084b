#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace marovel {

// What one pass over JSON text found, without building any value: its cost is linear in the
// text and needs no memory beyond what the field's value takes.
struct JsonScan {
  std::optional<std::string> error;  // the text is not JSON: the parser's message
  std::size_t depth = 0;             // the deepest nesting of arrays and objects
  bool topLevelObject = false;
  // The value of the top-level field asked for, when it is a string.
  std::optional<std::string> field;
  // The value of the top-level number field asked for, when it is an unsigned integer.
  std::optional<std::uint64_t> number;
};

JsonScan scanJson(std::string_view text, std::string_view topLevelField = {},
                  std::string_view topLevelNumberField = {});

// Parses a call's JSON text within the call limits; the error says which limit was passed.
Result<nlohmann::json> parseBoundedJson(std::string_view text);

// The errors for a call beyond the limits.
std::string tooDeepMessage();
std::string tooLargeMessage();

}  // namespace marovel
