#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "bridge/wire/invoke_types.h"

namespace marovel {

// Turns one argument's JSON value into the type a command wants. The error's message is the
// reason the page reads after "invalid args `{key}` for command `{command}`: ".
template <typename T>
using ArgumentReader = std::function<Result<T>(const nlohmann::json& value)>;

Result<std::string> readStringArgument(const nlohmann::json& value);
// A string of at most `maxBytes` bytes; a longer one is refused before it is copied.
Result<std::string> readStringArgument(const nlohmann::json& value, std::size_t maxBytes);
Result<bool> readBoolArgument(const nlohmann::json& value);
Result<std::uint32_t> readU32Argument(const nlohmann::json& value);
Result<std::int64_t> readI64Argument(const nlohmann::json& value);
Result<double> readF64Argument(const nlohmann::json& value);
Result<nlohmann::json> readAnyArgument(const nlohmann::json& value);

template <typename T>
struct DefaultArgumentReader;
template <>
struct DefaultArgumentReader<std::string> {
  static Result<std::string> read(const nlohmann::json& v) { return readStringArgument(v); }
};
template <>
struct DefaultArgumentReader<bool> {
  static Result<bool> read(const nlohmann::json& v) { return readBoolArgument(v); }
};
template <>
struct DefaultArgumentReader<std::uint32_t> {
  static Result<std::uint32_t> read(const nlohmann::json& v) { return readU32Argument(v); }
};
template <>
struct DefaultArgumentReader<std::int64_t> {
  static Result<std::int64_t> read(const nlohmann::json& v) { return readI64Argument(v); }
};
template <>
struct DefaultArgumentReader<double> {
  static Result<double> read(const nlohmann::json& v) { return readF64Argument(v); }
};
template <>
struct DefaultArgumentReader<nlohmann::json> {
  static Result<nlohmann::json> read(const nlohmann::json& v) { return readAnyArgument(v); }
};

// A command's arguments, taken from the call body by their camel-case keys ("eventId"). The
// failures carry the texts the calling page receives. Borrows the body, which must outlive it.
class CommandArguments {
 public:
  CommandArguments(std::string command, const InvokeBody& body);

  template <typename T>
  Result<T> required(std::string_view key, const ArgumentReader<T>& read) const {
    auto value = requiredValue(key);
    if (!value) return value.error();
    return convert(key, **value, read);
  }
  template <typename T>
  Result<T> required(std::string_view key) const {
    return required<T>(key, &DefaultArgumentReader<T>::read);
  }

  // Absent, null, or a body of bytes: nullopt.
  template <typename T>
  Result<std::optional<T>> optional(std::string_view key, const ArgumentReader<T>& read) const {
    const nlohmann::json* value = optionalValue(key);
    if (value == nullptr) return std::optional<T>();
    auto converted = convert(key, *value, read);
    if (!converted) return converted.error();
    return std::optional<T>(std::move(*converted));
  }
  template <typename T>
  Result<std::optional<T>> optional(std::string_view key) const {
    return optional<T>(key, &DefaultArgumentReader<T>::read);
  }

  // Any JSON argument as the page sent it, without a copy: null when absent, null, or when the
  // body is bytes. For arguments passed on whole, such as an event's payload.
  const nlohmann::json* anyValue(std::string_view key) const { return optionalValue(key); }

  // The body itself when the page sent bytes, for commands that take a byte payload.
  const RawBytes* bytes() const { return std::get_if<RawBytes>(&body_); }

 private:
  Result<const nlohmann::json*> requiredValue(std::string_view key) const;
  const nlohmann::json* optionalValue(std::string_view key) const;
  Error invalidArgument(std::string_view key, const std::string& reason) const;

  template <typename T>
  Result<T> convert(std::string_view key, const nlohmann::json& value,
                    const ArgumentReader<T>& read) const {
    auto converted = read(value);
    if (!converted) return invalidArgument(key, converted.error().message);
    return converted;
  }

  std::string command_;
  const InvokeBody& body_;
};

}  // namespace marovel
