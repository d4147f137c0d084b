/*
 * Converts single JSON values to the types commands want, and finds arguments by key in a call's
 * body, with an error text for each way this can fail. The lookups return pointers into the
 * borrowed body, so nothing is copied until a reader converts the value. Those pointers hold only
 * while the body lives unchanged.
 */
#include "bridge/wire/command_arguments.h"

#include <limits>

namespace marovel {
namespace {

using nlohmann::json;

Error invalidType(const json& value, std::string_view expected) {
  return Error{"invalid type: " + std::string(value.type_name()) + ", expected " +
               std::string(expected)};
}

// Returns null for a bytes body, for JSON that is not an object, and for an absent key. A key
// present with a JSON null gives a pointer to that null, so callers can tell the two apart.
const json* member(const InvokeBody& body, std::string_view key) {
  const auto* object = std::get_if<json>(&body);
  if (object == nullptr || !object->is_object()) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &*it;
}

}  // namespace

Result<std::string> readStringArgument(const json& value) {
  if (!value.is_string()) return invalidType(value, "a string");
  return value.get<std::string>();
}

Result<std::string> readStringArgument(const json& value, std::size_t maxBytes) {
  if (!value.is_string()) return invalidType(value, "a string");
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() > maxBytes) {
    return Error{"invalid length: a string of " + std::to_string(text.size()) +
                 " bytes, expected at most " + std::to_string(maxBytes) + " bytes"};
  }
  return text;
}

Result<bool> readBoolArgument(const json& value) {
  if (!value.is_boolean()) return invalidType(value, "a boolean");
  return value.get<bool>();
}

// 4294967295 is accepted. 4294967296 and -1 are integers out of range and get "invalid value",
// while 1.0 is a float and gets "invalid type".
Result<std::uint32_t> readU32Argument(const json& value) {
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  if (value.is_number_integer()) {
    return Error{"invalid value: integer `" + value.dump() + "`, expected u32"};
  }
  return invalidType(value, "u32");
}

// The unsigned check has to come first: `is_number_integer` is also true for unsigned values, and
// 9223372036854775808 would otherwise be converted to a negative number.
Result<std::int64_t> readI64Argument(const json& value) {
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return Error{"invalid value: integer `" + value.dump() + "`, expected i64"};
  }
  if (!value.is_number_integer()) return invalidType(value, "i64");
  return value.get<std::int64_t>();
}

// Integers are accepted too, so 3 reads as 3.0; beyond 2^53 they may be rounded.
Result<double> readF64Argument(const json& value) {
  if (!value.is_number()) return invalidType(value, "f64");
  return value.get<double>();
}

Result<json> readAnyArgument(const json& value) { return value; }

CommandArguments::CommandArguments(std::string command, const InvokeBody& body)
    : command_(std::move(command)), body_(body) {}

// A JSON null counts as present and goes on to the reader, which decides whether to refuse it. A
// JSON body that is not an object is reported as a missing key.
Result<const json*> CommandArguments::requiredValue(std::string_view key) const {
  if (key.empty()) {
    return Error{"command " + command_ + " has an argument with no name with a non-optional value"};
  }
  if (bytes() != nullptr) {
    return Error{"command " + command_ + " expected a value for key " + std::string(key) +
                 " but the IPC call used a bytes payload"};
  }
  const json* value = member(body_, key);
  if (value == nullptr) {
    return Error{"command " + command_ + " missing required key " + std::string(key)};
  }
  return value;
}

// A value of the wrong type is still returned, so converting an optional argument can fail rather
// than pass as absent.
const json* CommandArguments::optionalValue(std::string_view key) const {
  if (key.empty()) return nullptr;
  const json* value = member(body_, key);
  return value == nullptr || value->is_null() ? nullptr : value;
}

Error CommandArguments::invalidArgument(std::string_view key, const std::string& reason) const {
  return Error{"invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + reason};
}

}  // namespace marovel
